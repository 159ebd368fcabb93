REM An error ends the run; every line printed to the open file is on disk
OPEN 'log.txt' FOR OUTPUT AS FILE #1
FOR I = 1 TO 500
  PRINT #1, I
NEXT I
GOTO NOWHERE
