REM BM4 - BM2 plus A = K / 2 * 3 + 4 - 5
REM check - the counter N and A = 1.5 N - 1
K = 0
10 K = K + 1
A = K / 2 * 3 + 4 - 5
IF K < @N@ THEN GOTO 10
C% = K
PRINT "CHECK "; C%
C% = A
PRINT "CHECK "; C%
