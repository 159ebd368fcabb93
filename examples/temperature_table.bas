REM A temperature table: degrees Fahrenheit and degrees Celsius
PRINT 'Fahrenheit', 'Celsius'
FOR F = -40 TO 220 STEP 20
  C = (F - 32) * 5 / 9
  PRINT F, C
NEXT F
