REM A DATA item is evaluated when READ takes it, in the arrays and variables
REM that exist then: DIM may have replaced the array since RESTORE.
DATA A(3, 4), A(1, 1), Q
DIM A(2, 2)
RESTORE
DIM A(5, 5)
A(1, 1) = 7
READ X, Y
PRINT X; Y
Q = 5
READ Z
PRINT Z
RESTORE
DIM A(2, 2)
READ X
PRINT 'not reached'
