REM A string longer than 4095 characters keeps every character when it is
REM copied, compared, joined again, stored in an array and written to a file
A$ = ''
FOR I% = 1 TO 4093
A$ = A$ + 'a'
NEXT I%
B$ = A$ + A$ + 'END'
PRINT LEN%(A$); ' '; LEN%(B$)
C$ = B$
PRINT LEN%(C$)
IF C$ = B$ THEN PRINT 'the copy is equal'
IF B$ <> A$ + A$ + 'END' THEN PRINT 'wrong: the join differs'
IF B$ = A$ + A$ + 'END' THEN PRINT 'the join is equal'
D$ = B$ + 'MORE'
PRINT LEN%(D$)
IF D$ = C$ + 'MORE' THEN PRINT 'the tail is kept'
IF D$ > B$ THEN PRINT 'the longer text comes after'
DIM E$(2)
E$(2) = D$
PRINT LEN%(E$(2))
IF E$(2) = D$ THEN PRINT 'the element is equal'
OPEN 'long.txt' FOR OUTPUT AS FILE #1
PRINT #1; D$
CLOSE
