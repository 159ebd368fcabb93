REM A comment after THEN inside a skipped block is passed over whole
IF 1 = 2 THEN
  IF 1 = 1 THEN REM no ELSE here
  PRINT 'wrong'
ELSE
  PRINT 'right'
ENDIF
IF 1 = 2 THEN
  IF 1 = 1 THEN REM ENDIF here
  PRINT 'wrong'
ENDIF
PRINT 'done'
