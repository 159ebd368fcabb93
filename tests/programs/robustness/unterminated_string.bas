PRINT 1
PRINT "never closed