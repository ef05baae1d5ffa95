-- Table insert and lookup with string keys.
local d = {}
local count = 0
for i = 1, 100000 do
  d["k" .. i] = i
  count = count + 1
end
local s = 0
for i = 1, 100000 do
  s = s + d["k" .. i]
end
print(count, s)
