x = Eval("1 + 2 * 3")
Execute "y = x & ""!"""
Set f = GetRef("G")
Sub G() : End Sub
f
z = FormatNumber(1234.5, 2) & Mid("hello", 2, 3) & UCase("a") & CStr(#1/2/2024#)
