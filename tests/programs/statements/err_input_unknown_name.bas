INPUT S$
PRINT 'not reached'
