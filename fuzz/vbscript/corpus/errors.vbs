On Error Resume Next
x = 1 / 0
y = Err.Number
Err.Clear
Select Case y
 Case 11 : z = "div"
 Case Else : z = "?"
End Select
