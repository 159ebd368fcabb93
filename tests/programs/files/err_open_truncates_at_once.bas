REM OPEN FOR OUTPUT empties an existing file before anything is printed to it
OPEN 'kept.txt' FOR OUTPUT AS FILE #1
PRINT #1, 7
CLOSE #1
OPEN 'kept.txt' FOR OUTPUT AS FILE #1
OPEN 'kept.txt' FOR INPUT AS FILE #2
INPUT #2, A
PRINT 'not reached'
