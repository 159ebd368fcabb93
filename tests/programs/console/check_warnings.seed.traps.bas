REM Every trap the checker warns about, one per line or block
X = 5
IF X > 1 THEN
  IF X > 2 THEN PRINT 'big' ELSE PRINT 'small'
  PRINT 'skipped when X > 2'
ENDIF
PRINT 'total: '; X Y = 1
E = 1e-5
REM it's a comment
REM that runs on: isn't it
print X
Z = X MOD 2
A(1) = 3
S$ = MID$('abc', 2, 1)
FOR I% = 1 TO 0
REM NEXT I% is not here
NEXT I%
DATA ENDIF
GOTO NOWHERE
