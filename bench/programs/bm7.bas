REM BM7 - BM6 storing M(L) = A in the inner loop
REM check - the counter N, A and M(5), both 1.5 N - 1
K = 0
DIM M(5)
10 K = K + 1
A = K / 2 * 3 + 4 - 5
GOSUB 20
FOR L = 1 TO 5
M(L) = A
NEXT L
IF K < @N@ THEN GOTO 10
C% = K
PRINT "CHECK "; C%
C% = A
PRINT "CHECK "; C%
C% = M(5)
PRINT "CHECK "; C%
END
20 RETURN
