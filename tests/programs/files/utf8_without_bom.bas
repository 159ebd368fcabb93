REM The encoding keywords do not change what PRINT # writes: no byte-order mark
OPEN 'utf8.txt' FOR OUTPUT AS UTF8 FILE #1
PRINT #1; 'héllo €'
CLOSE #1
OPEN 'unicode.txt' FOR OUTPUT AS UNICODE_REVERSE CHAR FILE #2
PRINT #2; 'plain'
CLOSE #2
