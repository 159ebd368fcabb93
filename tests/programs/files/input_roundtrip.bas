REM INPUT # reads back what PRINT # wrote; each INPUT # goes on where the last one stopped
OPEN 'values.txt' FOR OUTPUT AS FILE #1
PRINT #1, 5
PRINT #1; 6, 7
PRINT #1; "'quoted text'"
PRINT #1; 8; ','; 9
CLOSE #1
OPEN 'values.txt' FOR INPUT AS FILE #2
INPUT #2, A
PRINT 'A ='; A
INPUT #2, B, C
PRINT 'B ='; B; ' C ='; C
INPUT #2 S$
PRINT 'S$ ='; S$
INPUT #2, D
INPUT #2, E
PRINT 'D ='; D; ' E ='; E
CLOSE #2
