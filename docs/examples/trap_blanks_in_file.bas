REM Values separated by blanks in a file: every second one is lost
OPEN 'n.txt' FOR OUTPUT AS FILE #1 PRINT #1; '1 2 3 4 5 6' CLOSE #1
OPEN 'n.txt' FOR INPUT AS FILE #1
FOR I% = 1 TO 3 INPUT #1, X PRINT X; ' '; NEXT I%
PRINT
