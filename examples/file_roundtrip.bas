REM A file round trip: write names and scores to a file, then read them back
REM INPUT # reads each value as an expression, so a name is written in quotes
READ COUNT%
OPEN 'scores.txt' FOR OUTPUT AS FILE #1
PRINT #1; COUNT%
FOR I% = 1 TO COUNT%
  READ NAME$, SCORE%
  PRINT #1; '"'; NAME$; '",'; SCORE%
NEXT I%
CLOSE #1

OPEN 'scores.txt' FOR INPUT AS FILE #2
INPUT #2, N%
TOTAL = 0
FOR I% = 1 TO N%
  INPUT #2, WHO$, POINTS%
  PRINT WHO$, POINTS%
  TOTAL = TOTAL + POINTS%
NEXT I%
CLOSE #2
PRINT 'Average score: '; TOTAL / N%

DATA 3
DATA 'Ann', 91, 'Bob', 78, 'Cleo', 85
