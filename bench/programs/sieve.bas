REM Sieve of Eratosthenes over 8191 flags, repeated N times
REM flag I stands for the odd number 2 I + 1, so 1899 primes are found
REM check - the primes found in the last pass and the pass counter N + 1
DIM F%(8191)
FOR R% = 1 TO @N@
C% = 0
FOR I% = 1 TO 8191
F%(I%) = 1
NEXT I%
FOR I% = 1 TO 8191
IF F%(I%) = 0 THEN GOTO 30
P% = I% + I% + 1
K% = I% + P%
20 IF K% > 8191 THEN GOTO 25
F%(K%) = 0
K% = K% + P%
GOTO 20
25 C% = C% + 1
30 NEXT I%
NEXT R%
PRINT "CHECK "; C%
PRINT "CHECK "; R%
