REM The console registers functions of its own
IF CONSOLE_VERSION_FLAG%() = 1 THEN PRINT 'running under the console'
X$ = USER_FUN4(7, 'a')
PRINT
PRINT X$
