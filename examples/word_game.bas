REM A word game: uncover a hidden word letter by letter (the standard library, -x)
REM MID$ takes the word apart, INSTR% looks for a letter, UCASE$ evens out the case
READ WORD$
WORD$ = UCASE$(WORD$)
SHOWN$ = REPEAT$('_', LEN%(WORD$))
MISSES% = 0
NEXTGUESS: READ GUESS$
GUESS$ = UCASE$(LEFT$(TRIM$(GUESS$), 1))
IF INSTR%(WORD$, GUESS$) = 0 THEN
  MISSES% = MISSES% + 1
  PRINT GUESS$; ': no   '; SHOWN$; '  misses: '; MISSES%
ELSE
  REM Uncover every place the letter stands
  FOR I% = 1 TO LEN%(WORD$)
    IF MID$(WORD$, I%, 1) = GUESS$ THEN SHOWN$ = LEFT$(SHOWN$, I% - 1) + GUESS$ + MID$(SHOWN$, I% + 1)
  NEXT I%
  PRINT GUESS$; ': yes  '; SHOWN$
ENDIF
IF INSTR%(SHOWN$, '_') > 0 THEN GOTO NEXTGUESS
PRINT 'Solved with '; MISSES%; ' misses: '; WORD$

REM The word backwards, one MID$ at a time
BACK$ = ''
FOR I% = LEN%(WORD$) TO 1 STEP -1
  BACK$ = BACK$ + MID$(WORD$, I%, 1)
NEXT I%
PRINT 'Backwards: '; LCASE$(BACK$)

DATA 'interpreter'
DATA 'e', 'a', 'T', ' r ', 'o', 'n', 'i', 'p'
