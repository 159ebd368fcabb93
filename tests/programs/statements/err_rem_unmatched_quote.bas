PRINT 'never runs'
REM it's
PRINT 'end'
