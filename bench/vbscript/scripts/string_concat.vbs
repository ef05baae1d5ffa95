' String concatenation in a loop.
Dim i, s
s = ""
For i = 1 To 20000
  s = s & "x" & (i Mod 10)
Next
WScript.Echo Len(s)
