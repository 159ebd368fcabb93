REM A chain of joins in one expression and joins across statements give the same text
A$ = 'ab'
B$ = A$ + '' + 'cd' + A$
PRINT B$
C$ = ''
FOR I% = 1 TO 5
C$ = C$ + A$ + '-'
NEXT I%
PRINT C$
D$ = A$ + A$ + A$ + A$ + A$ + A$ + A$ + A$
PRINT D$; ' '; LEN%(D$)
IF D$ + 'x' = 'abababababababab' + 'x' THEN PRINT 'equal'
PRINT LEN%(D$ + D$ + D$ + D$ + D$ + D$ + D$ + D$ + D$ + D$ + '!')
PRINT (C$ + B$ + '') + ('' + D$)
