REM 4096 nested GOSUBs are accepted and all return
N = 0
GOSUB DOWN
PRINT 'back from depth', N
END
DOWN: N = N + 1
IF N < 4096 THEN GOSUB DOWN
RETURN
