REM The Mandelbrot set drawn in characters
REM Each character stands for a point C of the complex plane; the point
REM belongs to the set when Z = Z * Z + C stays small, starting from 0
FOR ROW = -12 TO 12
  FOR COL = -39 TO 20
    CR = COL / 20
    CI = ROW / 10
    ZR = 0
    ZI = 0
    STEPS% = 0
    FOR K% = 1 TO 30
      IF ZR * ZR + ZI * ZI < 4 THEN
        T = ZR * ZR - ZI * ZI + CR
        ZI = 2 * ZR * ZI + CI
        ZR = T
        STEPS% = K%
      ENDIF
    NEXT K%
    C$ = ' '
    IF STEPS% > 3 THEN C$ = '.'
    IF STEPS% > 6 THEN C$ = '+'
    IF STEPS% > 12 THEN C$ = '*'
    IF STEPS% = 30 THEN C$ = '#'
    PRINT C$;
  NEXT COL
  PRINT
NEXT ROW
