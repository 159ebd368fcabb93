REM A console word is cut at 4095 characters and the rest is the word of the next INPUT
INPUT S$
INPUT N%
PRINT LEN%(S$); ' '; N%
