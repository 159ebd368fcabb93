PRINT 'before'
X = 1 @ PRINT 'after'
PRINT 'last'
