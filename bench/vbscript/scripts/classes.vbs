' Objects of script classes: Property Get/Let/Set, methods, Set of object members and
' For Each over a collection (a Dictionary's items).
Class Account
  Private mBalance
  Private mOwner
  Public Id
  Property Get Balance
    Balance = mBalance
  End Property
  Property Let Balance(v)
    mBalance = v
  End Property
  Property Get Owner
    Set Owner = mOwner
  End Property
  Property Set Owner(o)
    Set mOwner = o
  End Property
  Sub Deposit(amount)
    mBalance = mBalance + amount
  End Sub
  Function Fee(rate)
    Fee = (mBalance * rate) \ 1000
  End Function
End Class

Class Person
  Public Name
  Public Visits
End Class

Dim people(9), accounts, i, j, a, p, s, v
For i = 0 To 9
  Set p = New Person
  p.Name = "p" & i
  p.Visits = 0
  Set people(i) = p
Next
Set accounts = CreateObject("Scripting.Dictionary")
For i = 1 To 1000
  Set a = New Account
  a.Id = i
  a.Balance = i
  Set a.Owner = people(i Mod 10)
  accounts.Add i, a
Next
For j = 1 To 200
  For Each a In accounts.Items
    a.Deposit j
    a.Balance = a.Balance - a.Fee(3)
    Set p = a.Owner
    p.Visits = p.Visits + 1
  Next
Next
s = 0
For Each a In accounts.Items
  s = (s + a.Balance) Mod 1000003
Next
v = 0
For Each p In people
  v = v + p.Visits
Next
WScript.Echo s, v
