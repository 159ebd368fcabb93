REM The Mandelbrot set drawn in characters
REM Each character stands for a point C of the complex plane. Starting from
REM Z = 0, the loop repeats Z = Z * Z + C; a point whose Z stays small for
REM 30 rounds belongs to the set (#), the others are drawn by how soon Z grew
FOR ROW = -12 TO 12
  FOR COL = -39 TO 20
    CR = COL / 20
    CI = ROW / 10
    ZR = 0
    ZI = 0
    FOR K% = 1 TO 30
      T = ZR * ZR - ZI * ZI + CR
      ZI = 2 * ZR * ZI + CI
      ZR = T
      IF ZR * ZR + ZI * ZI > 4 THEN GOTO ESCAPED
    NEXT K%
ESCAPED: C$ = ' '
    IF K% > 3 THEN C$ = '.'
    IF K% > 6 THEN C$ = '+'
    IF K% > 12 THEN C$ = '*'
    IF K% > 30 THEN C$ = '#'
    PRINT C$;
  NEXT COL
  PRINT
NEXT ROW
