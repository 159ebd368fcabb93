REM Loaded for the session and not run; its label is called
PRINT 'not run'
DOUBLE: N% = N% * 2
RETURN
