REM GOTO cost - a FOR loop whose body is one GOTO to the next line
REM the baseline leaves that line empty, so the difference of the two is one GOTO
REM check - the counter after the loop, N + 1
FOR K = 1 TO @N@
@JUMP@
20 NEXT K
C% = K
PRINT "CHECK "; C%
END
@FILLER@
