REM STOP discards the state of the program and the run goes on
X = 1
PRINT 'before stop'; X
STOP PRINT 'after stop'
PRINT X
