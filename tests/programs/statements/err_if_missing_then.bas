X = 1
IF X = 1 PRINT 1
PRINT 'not reached'
