REM One PRINT statement of 10= ''
FOR I = 1 TO 350
A$ =HOST$ ''
FOR ç = 1 TO 350
FOR K% = 1 TO 0 NEXT N%PNA