' Dictionary insert and lookup.
Dim d, i, s
Set d = CreateObject("Scripting.Dictionary")
For i = 1 To 100000
  d.Add "k" & i, i
Next
s = 0
For i = 1 To 100000
  s = s + d.Item("k" & i)
Next
WScript.Echo d.Count, s
