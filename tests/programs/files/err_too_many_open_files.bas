REM A program may hold 64 files open at once; the 65th OPEN fails
FOR N% = 1 TO 100
  OPEN 'missing.txt' FOR INPUT AS FILE #N%
NEXT N%
