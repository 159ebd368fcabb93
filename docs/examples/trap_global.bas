REM Every variable is global: the counter of the subroutine is the one of the caller
FOR K% = 1 TO 3 GOSUB STARS NEXT K%
END
STARS: FOR K% = 1 TO 2 PRINT '*'; NEXT K% PRINT RETURN
