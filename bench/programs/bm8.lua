-- BM8: A = K ^ 2, B = LOG(K), C = SIN(K); check: N, N squared, LOG(N), SIN(N)
local log, sin = math.log, math.sin
local k, a, b, c = 0, 0, 0, 0
::l30::
k = k + 1
a = k ^ 2
b = log(k)
c = sin(k)
if k < @N@ then goto l30 end
print(string.format("CHECK %d", k))
print(string.format("CHECK %.17g", a))
print(string.format("CHECK %.17g", b))
print(string.format("CHECK %.17g", c))
