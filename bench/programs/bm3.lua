-- BM3: BM2 plus A = K / K * K + K - K; check: the counter and A, both N
local k, a = 0, 0
::l30::
k = k + 1
a = k / k * k + k - k
if k < @N@ then goto l30 end
print(string.format("CHECK %d", k))
print(string.format("CHECK %.17g", a))
