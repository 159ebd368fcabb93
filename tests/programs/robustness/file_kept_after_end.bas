REM END discards the program state; the open file is complete on disk
OPEN 'end.txt' FOR OUTPUT AS FILE #1
PRINT #1; 'written before END'
END
PRINT #1; 'never written'
