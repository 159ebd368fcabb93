REM STOP discards the labels too
HERE: PRINT 'start'
STOP
GOTO HERE
