-- 3 million calls of a function that updates two values (Lua has no by-reference
-- arguments: it returns both), with % and //.
local function tally(total, count, x)
  return (total + x // 3) % 1000003, count + 1
end
local t, c = 0, 0
for i = 1, 3000000 do
  t, c = tally(t, c, i)
end
print(t, c)
