REM After PRINT, LET starts the next statement on the same line
N = 1
PRINT 'n is '; N LET N = N + 1
PRINT 'now '; N
