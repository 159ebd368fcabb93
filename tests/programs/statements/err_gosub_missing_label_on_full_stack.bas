REM The label is looked up first: a missing one is reported even on a full stack
N = 0
DEEP: N = N + 1
IF N > 4096 THEN GOSUB NOWHERE
GOSUB DEEP
