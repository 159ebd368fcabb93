REM Roman numerals from a library file that keeps its own DATA table (the standard library, -x)
REM Name both files on the command line, this one first: ybasic -x roman.bas roman_lib.bas
REM The years are read into an array first: the RESTORE of the library moves the DATA pointer
READ COUNT%
DIM YEAR%(COUNT%)
FOR I% = 1 TO COUNT%
  READ YEAR%(I%)
NEXT I%
FOR I% = 1 TO COUNT%
  RO_N% = YEAR%(I%)
  GOSUB ROMAN
  GOSUB ARABIC
  PRINT YEAR%(I%), RO_TEXT$, 'read back: '; RO_N%
NEXT I%

DATA 8
DATA 1, 4, 9, 14, 40, 1987, 2027, 3999
