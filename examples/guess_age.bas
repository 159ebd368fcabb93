REM Reading INPUT: a name and a year of birth, from the Input box
PRINT 'Your name?'
INPUT NAME$
PRINT 'The year you were born?'
INPUT YEAR%
AGE% = 2026 - YEAR%
PRINT 'Hello, '; NAME$; '! This year you turn '; AGE%; '.'
IF AGE% >= 18 THEN
  PRINT 'Old enough to vote.'
ELSE
  PRINT 'Not old enough to vote yet.'
ENDIF
