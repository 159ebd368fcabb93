REM Without DIM ARRAYFORUSERFUN1 the host cannot find its array
Y = USER_FUN1()
PRINT 'never printed'
