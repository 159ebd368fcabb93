REM The DATA of both loaded files form one list; RESTORE goes back to the first item of the first
DATA 1, 2
READ A, B, C, D
PRINT A; B; C; D
RESTORE
READ A
PRINT A
