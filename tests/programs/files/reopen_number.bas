REM OPEN of a number already open closes the old file; its text is complete
OPEN 'first.txt' FOR OUTPUT AS FILE #1
PRINT #1; "'first'"
OPEN 'second.txt' FOR OUTPUT AS FILE #1.9
PRINT #1; 'second'
OPEN 'first.txt' FOR INPUT AS FILE #1
INPUT #1, S$
PRINT S$
