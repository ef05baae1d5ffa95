' 10 million calls of a Function with three arguments.
Function Mix(a, b, c)
  Mix = (a + b * 2 + c) Mod 1009
End Function
Dim i, s
s = 0
For i = 1 To 10000000
  s = Mix(s, i, 7)
Next
WScript.Echo s
