REM RANDOMIZE takes no argument: a number after it is skipped like a line number
RANDOMIZE
RANDOMIZE 5
R = RND(1)
IF R >= 0 THEN PRINT 'random value drawn'
