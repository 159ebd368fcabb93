-- BM6: BM5 plus DIM M(5) and an inner empty FOR L = 1 TO 5
-- check: the counter N and A = 1.5 N - 1
local function sub() return end
local k, a = 0, 0
local m = {0, 0, 0, 0, 0}
::l30::
k = k + 1
a = k / 2 * 3 + 4 - 5
sub()
for l = 1, 5 do end
if k < @N@ then goto l30 end
print(string.format("CHECK %d", k))
print(string.format("CHECK %.17g", a))
