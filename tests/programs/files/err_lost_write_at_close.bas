REM A write lost on a full device is an error at the CLOSE that flushes it
OPEN '/dev/full' FOR OUTPUT AS FILE #1
PRINT #1; 'hello'
CLOSE
PRINT 'after'
