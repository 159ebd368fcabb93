A$ = 'name'
OPEN A$ + '.txt' FOR OUTPUT AS FILE #1
