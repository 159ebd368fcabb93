REM A times table from 1 to 9 with aligned columns
REM Numbers are padded with blanks on the left to a width of three
PRINT '  x|';
FOR J% = 1 TO 9
  N% = J%
  GOSUB PAD
NEXT J%
PRINT
PRINT '---+---------------------------'
FOR I% = 1 TO 9
  N% = I%
  GOSUB PAD
  PRINT '|';
  FOR J% = 1 TO 9
    N% = I% * J%
    GOSUB PAD
  NEXT J%
  PRINT
NEXT I%
END

PAD: IF N% < 100 THEN PRINT ' ';
IF N% < 10 THEN PRINT ' ';
PRINT N%;
RETURN
