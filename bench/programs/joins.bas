REM One statement of many joins of a 4000-character text (the harness writes the joins)
A$ = ""
FOR I% = 1 TO 400
A$ = A$ + "0123456789"
NEXT I%
B$ = A$@JOINS@
PRINT "CHECK "; LEN%(A$)
PRINT "CHECK "; LEN%(B$)
