REM The 4097th nested GOSUB is refused
N = 0
DEEP: N = N + 1
IF N > 4096 THEN PRINT 'depth', N
GOSUB DEEP
