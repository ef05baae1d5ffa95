-- 10 million calls of a function with three arguments.
local function mix(a, b, c)
  return (a + b * 2 + c) % 1009
end
local s = 0
for i = 1, 10000000 do
  s = mix(s, i, 7)
end
print(s)
