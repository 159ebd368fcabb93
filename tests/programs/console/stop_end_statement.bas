PRINT 'before END'
END
PRINT 'after END'
