REM The answer holds one value for two variables
INPUT A, B
PRINT 'not reached'
