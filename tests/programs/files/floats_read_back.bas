REM Floats PRINT # writes in exponent form read back by INPUT # as themselves
OPEN 'floats.txt' FOR OUTPUT AS FILE #1
PRINT #1; 1234567.0
PRINT #1; 0.00001234
PRINT #1; 16777216.0; ','; -3.5E12 * 1.0
CLOSE #1
OPEN 'floats.txt' FOR INPUT AS FILE #2
INPUT #2, A
INPUT #2, B
INPUT #2, C, D
CLOSE #2
PRINT A; ' '; B; ' '; C; ' '; D
PRINT A / 1000; ' '; B * 1000; ' '; C - 16777216; ' '; D / 1000000000000.0
READ X, Y
PRINT X; ' '; Y
DATA 1.5e+3, 2.5e-2
