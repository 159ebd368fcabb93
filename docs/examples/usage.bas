REM Not run: with -? the console prints its usage text instead
PRINT 'never printed'
