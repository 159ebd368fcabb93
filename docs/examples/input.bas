REM Each INPUT reads one word typed at the console
INPUT NAME$
INPUT AGE%
INPUT A, B
PRINT NAME$; ' is '; AGE%; ' years old'
PRINT 'A + B = '; A + B
