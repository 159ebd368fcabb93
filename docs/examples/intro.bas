REM Greets, counts down and adds up: ten lines of ybasic
NAME$ = 'world'
PRINT 'Hello, '; NAME$; '!'
TOTAL = 0
FOR I% = 5 TO 1 STEP -1
  PRINT I%; ' ';
  TOTAL = TOTAL + I% / 2.0
NEXT I%
PRINT 'liftoff'
PRINT 'Half the sum of 1 to 5 is '; TOTAL
