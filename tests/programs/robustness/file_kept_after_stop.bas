REM STOP discards the program state; the open file is complete on disk
OPEN 'stop.txt' FOR OUTPUT AS FILE #1
PRINT #1; 'written before STOP'
STOP
