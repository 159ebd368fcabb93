REM Roman numerals, a library file with a DATA table of its own (the standard library, -x)
REM GOSUB ROMAN turns RO_N% (1 to 3999) into RO_TEXT$; GOSUB ARABIC turns RO_TEXT$ back
REM into RO_N%. Its variables all begin with RO_, so they never meet those of the caller.

ROMAN: RO_TEXT$ = ''
RO_LEFT% = RO_N%
REM RESTORE to the label of the table: the DATA of the caller may come first or after
RESTORE ROMAN_TABLE
FOR RO_K% = 1 TO 13
  READ RO_VALUE%, RO_SYMBOL$
  RO_TEXT$ = RO_TEXT$ + REPEAT$(RO_SYMBOL$, RO_LEFT% / RO_VALUE%)
  RO_LEFT% = MOD%(RO_LEFT%, RO_VALUE%)
NEXT RO_K%
RETURN

REM Read from the right: a letter adds its value, or takes it away when a
REM larger one stands after it (the I of IV, the C of CM)
ARABIC: RO_N% = 0
RO_LARGEST% = 0
FOR RO_K% = LEN%(RO_TEXT$) TO 1 STEP -1
  RO_AT% = INSTR%('IVXLCDM', MID$(RO_TEXT$, RO_K%, 1))
  RO_VALUE% = VAL(MID$('1    5    10   50   100  500  1000 ', 5 * RO_AT% - 4, 5))
  IF RO_VALUE% < RO_LARGEST% THEN RO_N% = RO_N% - RO_VALUE%
  IF RO_VALUE% >= RO_LARGEST% THEN RO_N% = RO_N% + RO_VALUE%
  IF RO_VALUE% > RO_LARGEST% THEN RO_LARGEST% = RO_VALUE%
NEXT RO_K%
RETURN

ROMAN_TABLE: DATA 1000, 'M', 900, 'CM', 500, 'D', 400, 'CD', 100, 'C', 90, 'XC'
DATA 50, 'L', 40, 'XL', 10, 'X', 9, 'IX', 5, 'V', 4, 'IV', 1, 'I'
