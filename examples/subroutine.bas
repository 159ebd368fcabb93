REM A subroutine called with GOSUB; RETURN goes back to the line after the call
NAME$ = 'world'
GOSUB GREET
NAME$ = 'BASIC'
GOSUB GREET
END

GREET: PRINT 'Hello, '; NAME$; '!'
RETURN
