REM READ takes the DATA items in order from wherever they stand; RESTORE starts again
READ A, B
PRINT A; B
DATA 1, 2
DATA 3,'four', 2*3
READ C
PRINT C
READ S$, E
PRINT S$; E
RESTORE
READ A
PRINT A
RESTORE READ A, , B
PRINT A; B
