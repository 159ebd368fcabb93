LOOP: PRINT 'start'
GOTO loop
