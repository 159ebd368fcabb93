REM An error inside an expression of PRINT # leaves what was written before it
OPEN 'division.txt' FOR OUTPUT AS FILE #1
PRINT #1; 'complete line'
PRINT #1; 'partial '; 1 / 0
PRINT 'never printed'
