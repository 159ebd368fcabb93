REM Write a scratch file, close it, then delete it
OPEN 'scratch.tmp' FOR OUTPUT AS FILE #1
PRINT #1; 'temporary'
CLOSE #1
KILL 'scratch.tmp'
PRINT 'written and deleted'
