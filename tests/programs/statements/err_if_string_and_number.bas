IF 'a' = 1 THEN PRINT 1
PRINT 'not reached'
