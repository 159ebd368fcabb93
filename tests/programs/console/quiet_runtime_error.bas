REM -q: only the output of the program on stdout, the diagnostic on stderr
PRINT 'before'
IF 1 = 1 THEN
	X = 1 / 0
ENDIF
