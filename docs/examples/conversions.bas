REM Assignment converts a number to the type of the variable
N% = 2.7
M% = -2.7
X = 7
PRINT N%; ' '; M%; ' '; X
BIG% = 3.0E9
PRINT BIG%
PRINT 2147483647 + 1
PRINT 1 / 3.0; ' '; 1000000.0; ' '; 123456789.0; ' '; 0.0001; ' '; 0.00001
PRINT D2STR$(2.5) + '!'; ' '; STR2INT%('42') + 1
