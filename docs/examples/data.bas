REM READ takes the DATA items in order; RESTORE starts again at the first
READ A, B$
PRINT A; ' '; B$
READ C
PRINT C
RESTORE
READ D
PRINT 'after RESTORE: '; D
DATA 10, 'ten'
DATA 2 * 3
