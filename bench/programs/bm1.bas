REM BM1 - an empty FOR loop
REM check - the counter after the loop, N + 1
FOR K = 1 TO @N@
NEXT K
C% = K
PRINT "CHECK "; C%
