' 3 million calls of a Sub that updates two ByRef arguments, with Mod and \.
Sub Tally(ByRef total, ByRef count, ByVal x)
  total = (total + x \ 3) Mod 1000003
  count = count + 1
End Sub
Dim i, t, c
t = 0
c = 0
For i = 1 To 3000000
  Tally t, c, i
Next
WScript.Echo t, c
