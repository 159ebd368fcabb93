-- Sieve of Eratosthenes over 8191 flags, repeated N times; flag i is the odd number 2 i + 1
-- check: the 1899 primes of the last pass and the pass counter N + 1
local f = {}
local c, r = 0, 0
for pass = 1, @N@ do
  r = pass
  c = 0
  for i = 1, 8191 do f[i] = 1 end
  for i = 1, 8191 do
    if f[i] ~= 0 then
      local p = i + i + 1
      local k = i + p
      while k <= 8191 do
        f[k] = 0
        k = k + p
      end
      c = c + 1
    end
  end
end
print(string.format("CHECK %d", c))
print(string.format("CHECK %d", r + 1))
