REM STOP forgets every variable and carries on; END ends the run
X = 1
STOP
PRINT 'still running after STOP'
X = 2
PRINT X
END
PRINT 'never printed'
