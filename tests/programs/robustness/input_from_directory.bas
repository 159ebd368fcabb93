REM A directory opened as a data file fails at its first read, with error 9
OPEN '.' FOR INPUT AS FILE #1
INPUT #1, A
PRINT 'never printed'
