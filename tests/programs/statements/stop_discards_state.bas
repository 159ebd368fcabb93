REM STOP discards the program's state and the run goes on
X = 1
PRINT 'before stop'; X
STOP PRINT 'after stop'
PRINT X
