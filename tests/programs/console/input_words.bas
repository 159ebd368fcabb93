REM Each console INPUT takes one word; INPUT # reads its file, not the console
OPEN 'words.txt' FOR OUTPUT AS FILE #1
PRINT #1, 99
CLOSE #1
INPUT A
INPUT B
PRINT A; ' '; B
INPUT L$
INPUT S$
PRINT L$; ' '; S$
OPEN 'words.txt' FOR INPUT AS FILE #2
INPUT #2, F
INPUT C
PRINT F; ' '; C
REM The console input has ended: INPUT finds no word
INPUT D
PRINT D
