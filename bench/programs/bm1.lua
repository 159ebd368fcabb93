-- BM1: an empty FOR loop; check: the counter after the loop, N + 1
-- (a Lua loop variable ends with its loop, so the last value is kept in k)
local k = 0
for i = 1, @N@ do k = i end
print(string.format("CHECK %d", k + 1))
