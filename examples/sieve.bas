REM The sieve of Eratosthenes: every prime number up to 100
N% = 100
DIM COMPOSITE%(100)
FOR I% = 2 TO 10
  IF COMPOSITE%(I%) = 0 THEN
    FOR J% = I% * I% TO N% STEP I%
      COMPOSITE%(J%) = 1
    NEXT J%
  ENDIF
NEXT I%
COUNT% = 0
FOR I% = 2 TO N%
  IF COMPOSITE%(I%) = 0 THEN
    PRINT I%,
    COUNT% = COUNT% + 1
    IF COUNT% = 10 * (COUNT% / 10) THEN PRINT
  ENDIF
NEXT I%
PRINT
PRINT COUNT%; ' primes up to '; N%
