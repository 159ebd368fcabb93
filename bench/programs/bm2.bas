REM BM2 - K = K + 1 with an IF jumping back
REM check - the counter, N
K = 0
10 K = K + 1
IF K < @N@ THEN GOTO 10
C% = K
PRINT "CHECK "; C%
