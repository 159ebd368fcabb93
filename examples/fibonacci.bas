REM The Fibonacci numbers: each one is the sum of the two before it
A% = 0
B% = 1
FOR I% = 0 TO 47
  PRINT 'F('; I%; ') = '; A%
  C% = A% + B%
  A% = B%
  B% = C%
NEXT I%
PRINT 'F(47) is too big for a 32-bit integer, so the sum wrapped around'
