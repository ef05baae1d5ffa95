' A long For loop of Long arithmetic with Mod (30 million steps).
Dim i, s
s = 0
For i = 1 To 30000000
  s = (s + i) Mod 1000003
Next
WScript.Echo s
