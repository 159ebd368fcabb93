REM The two forms of IF
X = 5
IF X > 3 THEN PRINT 'X is more than 3'
IF X < 3 THEN PRINT 'never printed'
IF X <> 5 THEN
  PRINT 'X is not 5'
ELSE
  PRINT 'X is 5'
ENDIF
IF 'apple' < 'banana' THEN PRINT 'apple comes first'
IF X >= 1 THEN IF X <= 9 THEN PRINT 'X has one digit'
IF X >= 5 THEN
  IF X <= 5 THEN
    PRINT 'nested: X is exactly 5'
  ENDIF
ENDIF
