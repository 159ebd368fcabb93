PRINT 'before the jump'
GOTO DONE
PRINT 'skipped'
DONE: PRINT 'after the jump'
