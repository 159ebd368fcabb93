PRINT 'first'
PRINT 'second'
