REM A subroutine called twice
N = 3
GOSUB SQUARE
N = 12
GOSUB SQUARE PRINT 'back on the line of the GOSUB'
END

SQUARE: PRINT N; ' squared is '; N * N
RETURN
