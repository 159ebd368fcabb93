PRINT 'start'
IF 1 = 2 THEN
  PRINT 'wrong'
PRINT 'no ENDIF follows'
