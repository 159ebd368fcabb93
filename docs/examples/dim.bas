REM Arrays of the three types; indices start at 1
N% = 2
DIM A(10), GRID%(3, 4), NAMES$(N% + 1)
A(1) = 1.5
GRID%(3, 4) = 12
NAMES$(3) = 'third'
PRINT A(1); ' '; A(10); ' '; GRID%(3, 4); ' '; NAMES$(3); '|'; NAMES$(1); '|'
DIM A(5)
PRINT 'after a new DIM A(1) is '; A(1)
