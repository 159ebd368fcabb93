REM The last line has no line end: the report shows it as the current line
X = 0
PRINT 'before'
PRINT 10 / X