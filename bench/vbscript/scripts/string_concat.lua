-- String concatenation in a loop (plain .., as the script does).
local s = ""
for i = 1, 20000 do
  s = s .. "x" .. (i % 10)
end
print(#s)
