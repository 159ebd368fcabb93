-- Matrix product C = A B of two 10 by 10 arrays, repeated N times; A(i,j) = i + j, B(i,j) = i - j
-- check: the sum of all of C, C(3,7), C(10,1) and the pass counter N + 1
local a, b, c = {}, {}, {}
for i = 1, 10 do
  a[i], b[i], c[i] = {}, {}, {}
  for j = 1, 10 do
    a[i][j] = i + j
    b[i][j] = i - j
    c[i][j] = 0
  end
end
local r = 0
for pass = 1, @N@ do
  r = pass
  for i = 1, 10 do
    for j = 1, 10 do
      local s = 0
      for k = 1, 10 do s = s + a[i][k] * b[k][j] end
      c[i][j] = s
    end
  end
end
local t = 0
for i = 1, 10 do
  for j = 1, 10 do t = t + c[i][j] end
end
print(string.format("CHECK %d", t))
print(string.format("CHECK %d", c[3][7]))
print(string.format("CHECK %d", c[10][1]))
print(string.format("CHECK %d", r + 1))
