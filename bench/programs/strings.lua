-- Strings: joining, comparing and the length in a loop; check: 14 for every pass, 14 N
local c = 0
for k = 1, @N@ do
  local a = "HELLO" .. ", " .. "WORLD"
  local b = a .. "!"
  if b == "HELLO, WORLD!" then c = c + #b end
  if a ~= b then c = c + 1 end
end
print(string.format("CHECK %d", c))
