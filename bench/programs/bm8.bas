REM BM8 - A = K ^ 2, B = LOG(K), C = SIN(K) with an IF jumping back
REM check - the counter N, then N squared, LOG(N) and SIN(N) as floats
K = 0
10 K = K + 1
A = K ^ 2
B = LOG(K)
C = SIN(K)
IF K < @N@ THEN GOTO 10
C% = K
PRINT "CHECK "; C%
PRINT "CHECK "; A
PRINT "CHECK "; B
PRINT "CHECK "; C
