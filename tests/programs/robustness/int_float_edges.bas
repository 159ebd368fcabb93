REM Integer arithmetic wraps; conversions of floats outside the int range, of
REM infinity and of NaN give the most negative int; nothing traps
M% = -2147483647 - 1
PRINT M%; ' '; M% / -1; ' '; M% * -1; ' '; -M%; ' '; M% - 1
PRINT 2147483647 + 1; ' '; 2147483647 * 2; ' '; M% / 2; ' '; 7 / -2; ' '; -7 / 2
PRINT 2147483647; ' '; 2147483648; ' '; 99999999999; ' '; 0xFFFFFFFF; ' '; 0x80000000
PRINT 1.0E39; ' '; 3.4E38
BIG = 1.0E38 * 10
NINF = -BIG
NAN = BIG - BIG
PRINT BIG; ' '; NINF
IF NAN <> NAN THEN PRINT 'NaN differs from itself'
IF NAN = NAN THEN PRINT 'never printed'
I% = 2147483520.0
J% = 2147483648.0
K% = -2147483648.0
L% = -2147483904.0
PRINT I%; ' '; J%; ' '; K%; ' '; L%
I% = BIG
J% = NINF
K% = NAN
PRINT I%; ' '; J%; ' '; K%
PRINT INT%(2147483520.0); ' '; INT%(2147483648.0); ' '; INT%(-2147483648.0); ' '; INT%(-2147483904.0)
PRINT INT%(BIG); ' '; INT%(NINF); ' '; INT%(NAN); ' '; INT%(-0.5); ' '; INT%(M%)
PRINT SGN%(NAN); ' '; SGN%(BIG); ' '; SGN%(NINF); ' '; ABS(NINF); ' '; ABS(M%)
PRINT M% ^ 2; ' '; 2 ^ 31; ' '; 2 ^ -1; ' '; BIG ^ 2
PRINT 1.5 / -0.0
PRINT 'never printed'
