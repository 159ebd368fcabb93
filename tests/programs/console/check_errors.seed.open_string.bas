PRINT 1
REM don't panic
