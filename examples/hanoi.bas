REM The towers of Hanoi: move three discs from peg 1 to peg 3
REM GOSUB has no local variables, so the subroutine keeps a stack of
REM its arguments in arrays indexed by the depth SP%
DIM DISCS%(10), FROM%(10), TARGET%(10), SPARE%(10)
SP% = 1
DISCS%(1) = 3
FROM%(1) = 1
TARGET%(1) = 3
SPARE%(1) = 2
MOVES% = 0
GOSUB HANOI
PRINT MOVES%; ' moves'
END

REM Move DISCS%(SP%) discs from FROM%(SP%) to TARGET%(SP%)
HANOI: IF DISCS%(SP%) = 0 THEN RETURN
REM First the smaller discs go out of the way, onto the spare peg
DISCS%(SP% + 1) = DISCS%(SP%) - 1
FROM%(SP% + 1) = FROM%(SP%)
TARGET%(SP% + 1) = SPARE%(SP%)
SPARE%(SP% + 1) = TARGET%(SP%)
SP% = SP% + 1
GOSUB HANOI
SP% = SP% - 1
MOVES% = MOVES% + 1
PRINT 'Move disc '; DISCS%(SP%); ' from peg '; FROM%(SP%); ' to peg '; TARGET%(SP%)
REM Then the smaller discs go from the spare peg onto the moved disc
DISCS%(SP% + 1) = DISCS%(SP%) - 1
FROM%(SP% + 1) = SPARE%(SP%)
TARGET%(SP% + 1) = TARGET%(SP%)
SPARE%(SP% + 1) = FROM%(SP%)
SP% = SP% + 1
GOSUB HANOI
SP% = SP% - 1
RETURN
