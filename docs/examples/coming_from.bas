REM Writing what other BASICs have, the ybasic way (with -x for MOD% and FORMAT$)
REM WHILE I% <= 10 and WEND become a label, an IF and a GOTO
I% = 1
AGAIN: IF I% > 10 THEN GOTO DONE
  REM IF I% MOD 3 = 0 AND I% > 4 becomes MOD% and an IF after THEN
  IF MOD%(I%, 3) = 0 THEN IF I% > 4 THEN PRINT I%; ' is a multiple of 3 above 4'
  REM IF I% = 1 OR I% = 10 becomes a flag set by two IFs
  EDGE% = 0
  IF I% = 1 THEN EDGE% = 1
  IF I% = 10 THEN EDGE% = 1
  IF EDGE% = 1 THEN PRINT I%; ' is at an edge'
  I% = I% + 1
GOTO AGAIN
DONE: PRINT 'done at '; I%
REM DEF FN AREA(R) becomes a subroutine with variables of its own
AR_R = 2 GOSUB AREA
REM PRINT USING becomes FORMAT$
PRINT 'area '; FORMAT$(AR_RESULT, 2)
REM ON CHOICE% GOTO becomes one IF for each choice
CHOICE% = 2
IF CHOICE% = 1 THEN GOTO FIRST
IF CHOICE% = 2 THEN GOTO SECOND
END
FIRST: PRINT 'first choice' END
SECOND: PRINT 'second choice' END

AREA: AR_RESULT = 3.14159 * AR_R ^ 2
RETURN
