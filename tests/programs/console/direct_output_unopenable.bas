PRINT 'no output file'
