' Floating-point arithmetic in a For loop.
Dim i, x
x = 0.0
For i = 1 To 2000000
  x = x + 1.5 / i - x * 0.000001
Next
WScript.Echo Round(x, 6)
