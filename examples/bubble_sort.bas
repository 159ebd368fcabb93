REM A bubble sort of the numbers listed in DATA
READ N%
DIM A(20)
FOR I% = 1 TO N%
  READ A(I%)
NEXT I%
REM After each pass the largest remaining number has bubbled to the end
FOR PASS% = 1 TO N% - 1
  FOR J% = 1 TO N% - PASS%
    IF A(J%) > A(J% + 1) THEN
      T = A(J%)
      A(J%) = A(J% + 1)
      A(J% + 1) = T
    ENDIF
  NEXT J%
NEXT PASS%
FOR I% = 1 TO N%
  PRINT A(I%); ' ';
NEXT I%
PRINT

REM How many numbers follow, then the numbers
DATA 12
DATA 42, 7, 19, 3.5, 88, -4
DATA 23, 0, 15, 61, 7, 100
