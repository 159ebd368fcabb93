REM The last character of a name gives its type; case matters
A = 2.5
A% = 7
A$ = 'seven'
a = 1
PRINT A; ' '; A%; ' '; A$; ' '; a
print = 3
PRINT print * 2
