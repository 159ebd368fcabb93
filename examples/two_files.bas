REM A program in two files: name both on the command line, this one first
REM The subroutines AREA and FACTORIAL are in the second file; labels are
REM shared by every file loaded, and RETURN comes back to this file
WIDTH = 3
HEIGHT = 4.5
GOSUB AREA
PRINT 'A rectangle of '; WIDTH; ' by '; HEIGHT; ' has the area '; RESULT
FOR N% = 1 TO 6
  GOSUB FACTORIAL
  PRINT N%; '! = '; FACT%
NEXT N%
