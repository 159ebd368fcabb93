REM An OPEN that reuses the number of a file whose write was lost closes that
REM file and reports the loss, as CLOSE does
OPEN '/dev/full' FOR OUTPUT AS FILE #1
PRINT #1; 5
OPEN '/dev/null' FOR OUTPUT AS FILE #1
PRINT 'not reached'
