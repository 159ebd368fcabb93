REM PRINT # writes the same bytes PRINT would; "," is one tab, a trailing separator keeps the line open
OPEN 'comma.txt' FOR OUTPUT AS FILE #1
PRINT #1, 5
CLOSE #1
OPEN 'semicolon.txt' FOR OUTPUT AS FILE #2
PRINT #2; 'abc'
PRINT #2 'x'; 2.5, 3;
PRINT #2
PRINT #2, 'end'
CLOSE
PRINT 'nothing of the files on the console'
