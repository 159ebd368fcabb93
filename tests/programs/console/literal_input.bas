REM -l: INPUT takes a literal only, so the answer X is refused
X = 5
INPUT A
PRINT A
