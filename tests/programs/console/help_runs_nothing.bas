REM With -? the console prints its usage text and runs nothing
PRINT 'never runs'
