REM Count from 1 to 10 on one line
FOR I = 1 TO 10
  PRINT I; ' ';
NEXT I
PRINT
PRINT 'Done counting'
