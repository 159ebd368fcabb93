REM A file that cannot be opened fails at its first value; separators are lost
OPEN 'no/such/dir/x.txt' FOR OUTPUT AS FILE #1
PRINT #1, 5
