REM Each console INPUT gets one word of the standard input; an answer is an expression
INPUT A, B
PRINT A, B
INPUT N%
PRINT N%
INPUT S$
PRINT S$
INPUT X
PRINT X
INPUT Y
PRINT Y
DIM Q(3)
INPUT Q(2), , Q(3)
PRINT Q(1); Q(2); Q(3)
