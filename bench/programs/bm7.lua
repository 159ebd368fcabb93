-- BM7: BM6 storing M(L) = A in the inner loop
-- check: the counter N, A and M(5), both 1.5 N - 1
local function sub() return end
local k, a = 0, 0
local m = {0, 0, 0, 0, 0}
::l30::
k = k + 1
a = k / 2 * 3 + 4 - 5
sub()
for l = 1, 5 do m[l] = a end
if k < @N@ then goto l30 end
print(string.format("CHECK %d", k))
print(string.format("CHECK %.17g", a))
print(string.format("CHECK %.17g", m[5]))
