REM BM3 - BM2 plus A = K / K * K + K - K
REM check - the counter and A, both N
K = 0
10 K = K + 1
A = K / K * K + K - K
IF K < @N@ THEN GOTO 10
C% = K
PRINT "CHECK "; C%
C% = A
PRINT "CHECK "; C%
