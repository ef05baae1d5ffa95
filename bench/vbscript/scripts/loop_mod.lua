-- A long for loop of integer arithmetic with % (30 million steps).
local s = 0
for i = 1, 30000000 do
  s = (s + i) % 1000003
end
print(s)
