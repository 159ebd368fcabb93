REM The subroutines of the program two_files: this file is loaded second
REM and never runs on its own

REM RESULT = WIDTH * HEIGHT
AREA: RESULT = WIDTH * HEIGHT
RETURN

REM FACT% = the factorial of N%
FACTORIAL: FACT% = 1
FOR K% = 2 TO N%
  FACT% = FACT% * K%
NEXT K%
RETURN
