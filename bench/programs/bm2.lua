-- BM2: K = K + 1 with an IF jumping back; check: the counter, N
local k = 0
::l30::
k = k + 1
if k < @N@ then goto l30 end
print(string.format("CHECK %d", k))
