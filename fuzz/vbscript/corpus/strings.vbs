Dim s
s = ""
Do While Len(s) < 50
  s = s & Chr(65 + Len(s) Mod 26)
Loop
With New RegExp : End With
x = Split("a,b,c", ",")(1) & Join(Array(1, 2), "-") & &HFF & &O17
