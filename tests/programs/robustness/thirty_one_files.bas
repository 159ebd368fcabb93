REM Thirty program files are loaded, each of the 29 after this one with one DATA item
FOR I% = 1 TO 29
READ X
S = S + X
NEXT I%
PRINT S
