REM A division by zero ends the run with error 1
X = 0
PRINT 'before'
PRINT 10 / X
PRINT 'never printed'
