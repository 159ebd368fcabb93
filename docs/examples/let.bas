REM Assignments, with and without LET
DIM TABLE%(3, 4)
X = 2 + 3
LET NAME$ = 'Ada'
TABLE%(2, 3) = X * 2.5
PRINT X; ' '; NAME$; ' '; TABLE%(2, 3)
