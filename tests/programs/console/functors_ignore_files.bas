REM Without -d the -o and -r files are not used: the -o file keeps its text, PRINT and INPUT go through the console
INPUT A
PRINT A * 2
