REM Without -l an answer may name a variable: the answer X gives 5
X = 5
INPUT A
PRINT A
