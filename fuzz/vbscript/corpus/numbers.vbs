Dim a(3), i, s, x, t
t = ""
For i = 0 To 3
  a(i) = i * 2 - 1
  x = (x + a(i) * 3) Mod 7 + 1.5 / (i + 1) - -i
  If a(i) > x Then s = s + a(i) \ 2 Else s = s - 1
  t = t & i & ":" & (x >= s)
Next
Do While x < 100
  x = x * 2 + CInt(3)
Loop
t = t & Null & x
