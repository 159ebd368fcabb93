PRINT 'never runs'
