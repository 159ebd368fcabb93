REM The separators of PRINT: ";" joins, "," writes one tab, a trailing separator keeps the line open
PRINT
PRINT ;
PRINT 1;2
PRINT 1,2
PRINT 1,
PRINT 'open';
PRINT ;'closed'
PRINT 1 2 'x'
PRINT ,,3
X = 2.5
N% = 7
PRINT X; ' '; N%; ' '; 'text'; 1.0/3
PRINT 'before else' ELSE
ENDIF
PRINT 'end'
