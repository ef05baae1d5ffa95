-- Array fill and sum.
local a = {}
local n = 100000
local s = 0
for pass = 1, 10 do
  for i = 0, n - 1 do
    a[i] = i * 2
  end
  for i = 0, n - 1 do
    s = s + a[i]
  end
end
print(s)
