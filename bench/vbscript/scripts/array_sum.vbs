' Array fill and sum.
Dim a(), i, n, s, pass
n = 100000
ReDim a(n - 1)
s = 0
For pass = 1 To 10
  For i = 0 To n - 1
    a(i) = i * 2
  Next
  For i = 0 To n - 1
    s = s + a(i)
  Next
Next
WScript.Echo s
