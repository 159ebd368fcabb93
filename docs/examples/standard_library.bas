REM The standard library, switched on with ybasic -x
S$ = 'Hello, World'
PRINT MID$(S$, 8, 3); ' '; MID$(S$, 8); ' '; LEFT$(S$, 5); ' '; RIGHT$(S$, 3)
PRINT ASC%('A'); ' '; CHR$(66); ' '; INSTR%(S$, 'o'); ' '; INSTR%(S$, 'o', 6); ' '; INSTR%(S$, 'xyz')
PRINT UCASE$(S$); ' '; LCASE$(S$); ' ['; TRIM$('  padded  '); '] '; REPEAT$('-', 5)
PRINT STR$(1234567.0) + '!'; ' '; VAL('1.5e+3') + 1; ' '; VAL('  42 apples')
PRINT MOD%(17, 5); ' '; MOD%(-17, 5); ' '; MIN(3, -1.5, 2); ' '; MAX(3, -1.5, 2)
PRINT ROUND(2.5); ' '; ROUND(-2.5); ' '; ROUND(3.14159, 2); ' '; ROUND(1234, -2); ' '; FIX%(-2.7)
PRINT FORMAT$(3.14159, 2); ' '; FORMAT$(2, 3); ' '; FORMAT$(1234567.0, 0)
REM EOF% tells when INPUT # would find no further value
OPEN 'prices.txt' FOR OUTPUT AS FILE #1
PRINT #1; 2.5 PRINT #1; 1234567.0 PRINT #1; 0.00001
CLOSE #1
OPEN 'prices.txt' FOR INPUT AS FILE #1
TOTAL = 0
NEXTPRICE: IF EOF%(1) = 1 THEN GOTO DONE
INPUT #1, PRICE
TOTAL = TOTAL + PRICE
GOTO NEXTPRICE
DONE: CLOSE #1
PRINT 'Total: '; FORMAT$(TOTAL, 2)
