REM The file name may be a joined string, a variable or an array element
A$ = 'joined'
OPEN 'name_' + A$ + '.txt' FOR OUTPUT AS FILE #1
PRINT #1; 1
N$ = 'variable.txt'
OPEN N$ FOR OUTPUT AS FILE #2
PRINT #2; 2
DIM F$(2)
F$(2) = 'element.txt'
OPEN F$(2) FOR OUTPUT AS FILE #3
PRINT #3; 3
CLOSE 1, 2, #3
CLOSE #7
PRINT 'done'
