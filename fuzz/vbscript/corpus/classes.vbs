Class C
  Private v
  Public Default Property Get Value : Value = v : End Property
  Property Let Value(x) : v = x : End Property
  Sub Class_Initialize : v = 1 : End Sub
End Class
Set o = New C
o.Value = 5
x = o + 1
