-- Floating-point arithmetic in a for loop.
local x = 0.0
for i = 1, 2000000 do
  x = x + 1.5 / i - x * 0.000001
end
print(math.floor(x * 1e6 + 0.5) / 1e6)
