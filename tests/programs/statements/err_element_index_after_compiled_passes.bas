REM Elements written and read by statements run many times, until the
REM array is replaced by a smaller one and an index runs past its end
DIM M(10), N%(3, 4)
K = 0
S = 0
10 K = K + 1
M(K) = K * K
N%(K / 4 + 1, 2) = M(K) - M(11 - K) / 2
IF M(K) > 50 THEN S = S + N%(K / 4 + 1, 2)
PRINT S; " ";
IF K = 8 THEN DIM M(9)
IF K < 20 THEN GOTO 10
PRINT "not reached"
