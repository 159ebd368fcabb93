REM With -d, INPUT reads the input stream itself instead of one word
INPUT NAME$
INPUT A, B
PRINT NAME$; ': '; A + B
