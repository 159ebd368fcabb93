REM Statements may follow each other on one line, separated by blanks
X = 1 Y = 2 PRINT X + Y
PRINT 'a' PRINT 'b'
