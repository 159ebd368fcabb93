REM Precedence and associativity of the operators
PRINT 2 + 3 * 4; ' '; (2 + 3) * 4
PRINT 2 ^ 3 ^ 2; ' '; 8 / 4 / 2; ' '; 10 - 2 - 3
PRINT -2 ^ 2; ' '; 2 * -3; ' '; 2 ^ -1; ' '; 2.0 ^ -1
PRINT 2 * +3 - 1; ' '; +2 * 3
PRINT 7 / 2; ' '; -7 / 2; ' '; 7 / 2.0; ' '; 7.0 / 2
PRINT 'AB' + 'CD'
