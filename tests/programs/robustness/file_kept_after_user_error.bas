REM A host function fails with the console user error; the file is complete
OPEN 'user.txt' FOR OUTPUT AS FILE #1
PRINT #1; 'written before the host failed'
Y = USER_FUN1()
PRINT #1; 'never written'
