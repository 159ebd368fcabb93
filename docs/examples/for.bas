REM FOR loops with and without STEP
FOR I = 1 TO 3
  PRINT I;
NEXT I
PRINT ' and after the loop I is '; I
FOR K% = 10 TO 1 STEP -3
  PRINT K%; ' ';
NEXT K%
PRINT
FOR J = 0 TO 1 STEP 0.25
  PRINT J; ' ';
NEXT J
PRINT
FOR E = 1 TO 0
  PRINT 'never printed'
NEXT E
PRINT 'E is still '; E
