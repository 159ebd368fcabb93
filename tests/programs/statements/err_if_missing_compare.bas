X = 1
IF X THEN PRINT 1
PRINT 'not reached'
