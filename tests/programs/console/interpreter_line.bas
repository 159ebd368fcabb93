#!/usr/bin/env -S ybasic -q
REM The interpreter line is skipped; the lines keep their numbers
PRINT 'script'
PRINT 1 +
