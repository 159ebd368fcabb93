REM Counting up and down, a skipped body, nesting, and an array element as counter
FOR I = 1 TO 3
  PRINT I;
NEXT I
PRINT ' after:'; I
FOR I = 3 TO 1 STEP -1 PRINT I;
NEXT I
PRINT ' after:'; I
FOR I = 1 TO 0
  PRINT 'wrong: body of a skipped loop'
NEXT I
PRINT 'skipped, I ='; I
FOR I = 1 TO 2
  FOR J = 1 TO 2
    PRINT I * 10 + J;
  NEXT J
NEXT I
PRINT
FOR I = 5 TO 1
  FOR J = 1 TO 2
    PRINT 'wrong: inner loop of a skipped loop'
  NEXT J
NEXT I
PRINT 'outer skipped, I ='; I
DIM A(3)
FOR A(2) = 1 TO 2
  PRINT 'A(2) ='; A(2)
NEXT A(2)
FOR K% = 1 TO 2 STEP 1.5
  PRINT K%;
NEXT K%
PRINT
FOR F = 0 TO 1 STEP 0.25
  PRINT F;' ';
NEXT F
PRINT
FOR NEWCOUNTER = 1 TO 1
NEXT NEWCOUNTER
PRINT NEWCOUNTER / 4
