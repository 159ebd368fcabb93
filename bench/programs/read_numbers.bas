REM READ and INPUT # of numbers in a loop: the cost of reading the exponent form
OPEN 'nums.txt' FOR OUTPUT AS FILE #1
FOR I% = 1 TO 20000
  PRINT #1; I% * 1.5
NEXT I%
CLOSE #1
T = 0
FOR J% = 1 TO 200
  OPEN 'nums.txt' FOR INPUT AS FILE #2
  FOR I% = 1 TO 20000
    INPUT #2, X
    T = T + X
  NEXT I%
  CLOSE #2
NEXT J%
FOR J% = 1 TO 400000
  RESTORE
  READ A, B, C, D, E, F
  T = T + A + F
NEXT J%
PRINT T
DATA 1.25, 2.5, 3.75, 1e5, 0.5, 12345
