-- Objects with getters and setters, methods, object-valued members and a loop over a
-- collection (an array of the objects, as the Dictionary's items are one).
local Account = {}
Account.__index = Account
function Account.new() return setmetatable({ balance = nil, owner = nil, id = nil }, Account) end
function Account:getBalance() return self.balance end
function Account:setBalance(v) self.balance = v end
function Account:getOwner() return self.owner end
function Account:setOwner(o) self.owner = o end
function Account:deposit(amount) self.balance = self.balance + amount end
function Account:fee(rate) return (self.balance * rate) // 1000 end

local Person = {}
Person.__index = Person
function Person.new() return setmetatable({ name = nil, visits = nil }, Person) end

local people = {}
for i = 0, 9 do
  local p = Person.new()
  p.name = "p" .. i
  p.visits = 0
  people[i] = p
end
local accounts = {}
for i = 1, 1000 do
  local a = Account.new()
  a.id = i
  a:setBalance(i)
  a:setOwner(people[i % 10])
  accounts[#accounts + 1] = a
end
for j = 1, 200 do
  local items = { table.unpack(accounts) }
  for _, a in ipairs(items) do
    a:deposit(j)
    a:setBalance(a:getBalance() - a:fee(3))
    local p = a:getOwner()
    p.visits = p.visits + 1
  end
end
local s = 0
for _, a in ipairs(accounts) do
  s = (s + a:getBalance()) % 1000003
end
local v = 0
for i = 0, 9 do
  v = v + people[i].visits
end
print(s, v)
