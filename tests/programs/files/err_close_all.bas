OPEN 'one.txt' FOR OUTPUT AS FILE #1
OPEN 'two.txt' FOR OUTPUT AS FILE #2
PRINT #1; 'one'
PRINT #2; 'two'
CLOSE
PRINT #1; 'too late'
