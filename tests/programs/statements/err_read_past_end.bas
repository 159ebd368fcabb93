DATA 1
READ A, B
PRINT 'not reached'
