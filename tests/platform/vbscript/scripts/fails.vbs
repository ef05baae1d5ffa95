Dim x
x = 1
If x Then x = x / 0
