REM Loaded second; only reached by jumps from the first file
SECOND_SUB: PRINT 'in second sub'
RETURN
SECOND_GOTO: PRINT 'in second after GOTO'
GOTO FIRST_BACK
