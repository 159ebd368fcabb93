REM Block IF: then-block, else-block, nesting, and comments inside a skipped block
X = 5
IF X > 3 THEN
  PRINT 'then 1'
ELSE
  PRINT 'wrong else 1'
ENDIF
IF X < 3 THEN
  PRINT 'wrong then 2'
ELSE
  PRINT 'else 2'
ENDIF
IF X < 3 THEN
  PRINT 'wrong outer'
  IF X > 3 THEN
    PRINT 'wrong inner then'
  ELSE
    PRINT 'wrong inner else'
  ENDIF
  REM this ENDIF in a comment does not end the skip
  IF X > 3 THEN PRINT 'wrong line form'
ELSE
  PRINT 'else 3'
ENDIF
IF X = 5 THEN
  IF X = 6 THEN
    PRINT 'wrong 4'
  ENDIF
  PRINT 'then 4'
ENDIF
IF X = 5 THEN PRINT 'line form' ELSE PRINT 'skipped by ELSE'
PRINT 'skipped by ELSE too'
ENDIF
PRINT 'end'
