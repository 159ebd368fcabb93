RETURN
PRINT 'not reached'
