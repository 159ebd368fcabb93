FOR I = 1 TO 2
NEXT
PRINT 'not reached'
