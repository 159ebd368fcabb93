REM Matrix product C = A B of two 10 by 10 arrays, repeated N times
REM A(I, J) = I + J and B(I, J) = I - J
REM check - the sum of all of C, C(3, 7), C(10, 1) and the pass counter N + 1
DIM A(10, 10), B(10, 10), C(10, 10)
FOR I% = 1 TO 10
FOR J% = 1 TO 10
A(I%, J%) = I% + J%
B(I%, J%) = I% - J%
NEXT J%
NEXT I%
FOR R% = 1 TO @N@
FOR I% = 1 TO 10
FOR J% = 1 TO 10
S = 0
FOR K% = 1 TO 10
S = S + A(I%, K%) * B(K%, J%)
NEXT K%
C(I%, J%) = S
NEXT J%
NEXT I%
NEXT R%
T = 0
FOR I% = 1 TO 10
FOR J% = 1 TO 10
T = T + C(I%, J%)
NEXT J%
NEXT I%
C% = T
PRINT "CHECK "; C%
C% = C(3, 7)
PRINT "CHECK "; C%
C% = C(10, 1)
PRINT "CHECK "; C%
PRINT "CHECK "; R%
