REM Jumps between two loaded files; RETURN comes back to the file of its GOSUB
PRINT 'first file'
GOSUB SECOND_SUB PRINT 'back in first'
GOTO SECOND_GOTO
PRINT 'wrong: skipped by GOTO'
FIRST_BACK: PRINT 'first again'
