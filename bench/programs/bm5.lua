-- BM5: BM4 plus a GOSUB to a bare RETURN (a call of an empty function)
-- check: the counter N and A = 1.5 N - 1
local function sub() return end
local k, a = 0, 0
::l30::
k = k + 1
a = k / 2 * 3 + 4 - 5
sub()
if k < @N@ then goto l30 end
print(string.format("CHECK %d", k))
print(string.format("CHECK %.17g", a))
