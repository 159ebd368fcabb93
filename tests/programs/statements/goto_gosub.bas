REM Line numbers and names as labels; RETURN runs what follows the label of its GOSUB
GOTO 20
10 PRINT 'wrong: line 10 skipped by GOTO'
20 PRINT 'line 20'
GOSUB SHOW PRINT 'after return'
GOSUB SHOW
GOSUB TWICE
GOTO FINISH
SHOW: PRINT 'in SHOW'
RETURN
TWICE: GOSUB SHOW
GOSUB SHOW
RETURN
FINISH: PRINT 'end'
