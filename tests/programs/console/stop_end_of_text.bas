PRINT 'to the end'
X = 1