REM A file left open is closed by the console: a write lost then is reported
OPEN '/dev/full' FOR OUTPUT AS FILE #1
PRINT #1; 'hello'
PRINT 'after'
