REM Debugging: a breakpoint "@" and a break before GOSUB
REM Run stops at the "@" near the end, with the variables shown; Continue ends the run.
REM Set Break to GOSUB, before, and Run stops at each call too; Step over runs a call whole.
TOTAL% = 0
FOR I% = 1 TO 3
  GOSUB ADD
NEXT I%
PRINT 'Total after the loop:'; TOTAL%
@
END

ADD: TOTAL% = TOTAL% + I% * I%
PRINT 'Added'; I% * I%; ', total'; TOTAL%
RETURN
