REM A table of squares: the comma writes a tab between the columns
PRINT 'N', 'N*N'
FOR N% = 1 TO 12
  PRINT N%, N% * N%
NEXT N%
