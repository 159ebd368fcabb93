REM Answers typed at the console: commas between them, quotes around text
INPUT A, B, C
INPUT NAME$
PRINT A + B + C; ' '; NAME$
