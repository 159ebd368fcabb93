REM The error lies in the second file: the diagnostic names it
Z% = 0
GOSUB HALF
PRINT 'not reached'
