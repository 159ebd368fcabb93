FOR S$ = 'a' TO 'c'
NEXT S$
