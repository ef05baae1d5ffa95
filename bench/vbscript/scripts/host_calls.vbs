' Calls into a host object (a Dictionary's Exists and Count).
Dim d, i, n
Set d = CreateObject("Scripting.Dictionary")
d.Add "a", 1
n = 0
For i = 1 To 300000
  If d.Exists("a") Then n = n + d.Count
Next
WScript.Echo n
