REM Strings - joining, comparing and LEN% in a loop
REM check - 14 for every pass, 14 N
C% = 0
FOR K% = 1 TO @N@
A$ = "HELLO" + ", " + "WORLD"
B$ = A$ + "!"
IF B$ = "HELLO, WORLD!" THEN C% = C% + LEN%(B$)
IF A$ <> B$ THEN C% = C% + 1
NEXT K%
PRINT "CHECK "; C%
