REM Debugging: a breakpoint "@" and a break before GOSUB
REM Run stops at the "@" and Continue goes on. Set Break to GOSUB, before: each call stops too
TOTAL% = 0
FOR I% = 1 TO 3
  GOSUB ADD
NEXT I%
PRINT 'Total after the loop:'; TOTAL%
@
PRINT 'After the breakpoint, TOTAL% is still'; TOTAL%
END

ADD: TOTAL% = TOTAL% + I% * I%
PRINT 'Added'; I% * I%; ', total'; TOTAL%
RETURN
