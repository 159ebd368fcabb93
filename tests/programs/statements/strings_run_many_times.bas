REM String assignments, joins and comparisons run many times, their
REM operands growing: every relation, the target read by its own join
T$ = 'AB'
U$ = 'ABC'
W$ = ''
FOR K% = 1 TO 12
S$ = '<' + T$ + '|' + U$ + '>'
V$ = T$
W$ = W$ + V$
X$ = U$ + X$
R% = 0
IF T$ < U$ THEN R% = R% + 1
IF T$ = 'AB' THEN R% = R% + 2
IF U$ >= T$ THEN R% = R% + 4
IF 'B' <> T$ THEN R% = R% + 8
IF T$ > 'A' THEN R% = R% + 16
IF T$ <= U$ THEN R% = R% + 32
PRINT K%; ' '; R%; ' '; S$; ' '; LEN%(W$); ' '; LEN%(X$)
IF K% = 4 THEN T$ = 'ABD'
IF K% = 8 THEN U$ = ''
IF K% = 8 THEN T$ = 'B'
NEXT K%
PRINT W$
