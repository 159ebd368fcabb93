REM The @ character stops the run
PRINT 'first'
@
PRINT 'second'
