REM The separators of PRINT
PRINT 1; 2
PRINT 1, 2
PRINT 'no line end here';
PRINT ' - continued'
PRINT 'a', 'b',
PRINT 'c'
PRINT
PRINT 'x' 'y'
