REM Some of the built-in functions
PRINT ABS(-3); ' '; SQR(16); ' '; INT%(2.5); ' '; INT%(-2.5); ' '; SGN%(-0.5)
PRINT ATN(1) * 4; ' '; EXP(1); ' '; LOG(EXP(2)); ' '; LOG10(1000); ' '; COS(0)
PRINT LEN%('hello'); ' '; STR2INT%('  -12abc'); ' '; STR2FLOAT('1.5e3'); ' '; STR2INT%('x1')
PRINT D2STR$(3.62); ' '; D2HEXSTR$(255); ' '; D2HEXSTR$(-1)
R = RND()
IF R >= 0 THEN IF R <= 1 THEN PRINT 'RND() gave a number from 0 to 1'
IF LEN%(DAT$()) >= 8 THEN PRINT 'DAT$() gave a date'
