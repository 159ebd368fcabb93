X = 1
PRINT 'before end'
END
PRINT 'not reached'
