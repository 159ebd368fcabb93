REM Reading DATA: each item has a name and a price; the list ends with 'END'
TOTAL = 0
NEXTITEM: READ ITEM$
IF ITEM$ = 'END' THEN GOTO SUM
READ PRICE
PRINT ITEM$, PRICE
TOTAL = TOTAL + PRICE
GOTO NEXTITEM
SUM: PRINT 'Total', TOTAL
END

DATA 'bread', 2.5
DATA 'milk', 1.25
DATA 'apples', 3
DATA 'END'
