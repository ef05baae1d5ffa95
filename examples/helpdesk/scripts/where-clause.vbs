' Builds a condition list with the query library's own objects and has the
' library solve its WHERE clause for the helpdesk project: the FROM clause joins
' the tables the conditions need, and each condition's column gets its table's
' alias. Needs libqdsql10.so and libqddbtools404.so registered (regsvr32).
'   qdvbs where-clause.vbs PROJECT.json
If WScript.Arguments.Count <> 1 Then
  WScript.StdErr.WriteLine "usage: qdvbs where-clause.vbs PROJECT.json"
  WScript.Quit 2
End If

Set project = CreateObject("QdDBTools404.CQdProjectLoader").Load(WScript.Arguments(0))

' Status is Open and the owner's department is IT.
Set conditions = CreateObject("QdSQL10.CQdExpressionCol")
conditions.Add 4, "=", "Open", "And"
conditions.Add 9, "=", "IT", ""
WScript.Echo "Conditions:"
For Each row In conditions.Keys
  Set condition = conditions(row)
  WScript.Echo "  " & condition.Row & ": field " & condition.FieldID & " " & condition.Operator & " " & _
               condition.Value & " " & condition.AndOr
Next

Set engine = CreateObject("QdSQL10.CQdSQLEngine")
engine.Initialize project.DataStores, project.Fields, project.Executer.ProviderType
fromClause = engine.GetFrom(conditions.GetFieldIDs())
WScript.Echo "FROM " & fromClause
WScript.Echo "WHERE " & engine.GetWhere(conditions)
