REM Strings in either kind of quote, and a string that spans two lines
PRINT "It's"; ' said "hi"'
S$ = 'first line
second line'
PRINT S$
PRINT LEN%(''); ' '; LEN%(S$)
