PRINT 'start'
IF 1 = 1 THEN PRINT 'then' ELSE PRINT 'else'
PRINT 'not reached'
