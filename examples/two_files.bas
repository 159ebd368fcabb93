REM A program in two files: run it as   ybasic two_files.bas two_files_lib.bas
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
