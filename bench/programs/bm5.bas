REM BM5 - BM4 plus a GOSUB to a bare RETURN
REM check - the counter N and A = 1.5 N - 1
K = 0
10 K = K + 1
A = K / 2 * 3 + 4 - 5
GOSUB 20
IF K < @N@ THEN GOTO 10
C% = K
PRINT "CHECK "; C%
C% = A
PRINT "CHECK "; C%
END
20 RETURN
