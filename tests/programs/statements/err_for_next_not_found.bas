PRINT 'start'
FOR I = 1 TO 0
  PRINT 'wrong'
NEXT J
PRINT 'not reached'
