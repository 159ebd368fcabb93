REM BM6 - BM5 plus DIM M(5) and an inner empty FOR L = 1 TO 5
REM check - the counter N and A = 1.5 N - 1
K = 0
DIM M(5)
10 K = K + 1
A = K / 2 * 3 + 4 - 5
GOSUB 20
FOR L = 1 TO 5
NEXT L
IF K < @N@ THEN GOTO 10
C% = K
PRINT "CHECK "; C%
C% = A
PRINT "CHECK "; C%
END
20 RETURN
