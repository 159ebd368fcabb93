-- BM4: BM2 plus A = K / 2 * 3 + 4 - 5; check: the counter N and A = 1.5 N - 1
local k, a = 0, 0
::l30::
k = k + 1
a = k / 2 * 3 + 4 - 5
if k < @N@ then goto l30 end
print(string.format("CHECK %d", k))
print(string.format("CHECK %.17g", a))
