' String concatenation in a loop.
Dim i, s
s = ""
For i = 1 To 200000
  s = s & "x" & (i Mod 10)
Next
WScript.Echo Len(s)
