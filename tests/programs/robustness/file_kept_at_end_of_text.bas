REM The program ends without CLOSE; the file is complete when the console exits
OPEN 'open.txt' FOR OUTPUT AS FILE #1
OPEN 'other.txt' FOR OUTPUT AS FILE #2
PRINT #1; 'first'
PRINT #2; 'second'
PRINT #1; 'third'
