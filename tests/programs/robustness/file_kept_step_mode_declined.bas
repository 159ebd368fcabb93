REM Step mode, declined after the write; the open file is complete
OPEN 'step.txt' FOR OUTPUT AS FILE #1
PRINT #1; 'written in step mode'
PRINT #1; 'never written'
