REM One PRINT statement of 10000 characters comes out whole and in order
A$ = ''
FOR I = 1 TO 250
A$ = A$ + '0123456789'
NEXT I
PRINT A$; A$; A$; A$
PRINT 'after'
