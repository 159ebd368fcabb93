REM A multiplication table from two nested loops
FOR ROW% = 1 TO 5
  FOR COL% = 1 TO 5
    PRINT ROW% * COL%,
  NEXT COL%
  PRINT
NEXT ROW%
