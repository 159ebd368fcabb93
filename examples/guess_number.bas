REM Guess my number: from 1 to 100, with a hint after each guess
SECRET% = INT%(RND() * 100)
IF SECRET% < 1 THEN SECRET% = 1
TRIES% = 0
PRINT 'I am thinking of a number from 1 to 100.'
AGAIN: PRINT 'Your guess?'
INPUT GUESS%
TRIES% = TRIES% + 1
IF GUESS% < SECRET% THEN
  PRINT 'Too low.'
  GOTO AGAIN
ENDIF
IF GUESS% > SECRET% THEN
  PRINT 'Too high.'
  GOTO AGAIN
ENDIF
PRINT 'Right: '; SECRET%; ', in '; TRIES%; ' guesses.'
