-- Calls into a host object: methods of an object implemented with a metatable.
local Dict = {}
Dict.__index = Dict
function Dict.new() return setmetatable({ items = {}, n = 0 }, Dict) end
function Dict:add(k, v) self.items[k] = v; self.n = self.n + 1 end
function Dict:exists(k) return self.items[k] ~= nil end
function Dict:count() return self.n end
local d = Dict.new()
d:add("a", 1)
local n = 0
for i = 1, 300000 do
  if d:exists("a") then n = n + d:count() end
end
print(n)
