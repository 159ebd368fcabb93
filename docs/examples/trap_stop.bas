REM STOP discards every variable and runs on
X = 1
STOP
PRINT 'X is '; X
