REM Without -d the -o and -r files are not used, PRINT and INPUT go through the console
INPUT A
PRINT A * 2
