INPUT N
PRINT 'not reached'
