REM With -d -o the output file is closed at exit; a write lost then is reported
PRINT 'lost'
