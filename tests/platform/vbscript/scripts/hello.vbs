' Echo, arguments, the fixed clock and StdOut.
Dim a
For Each a In WScript.Arguments
  WScript.StdOut.Write a & ";"
Next
WScript.StdOut.WriteLine
WScript.Echo "count", WScript.Arguments.Count, WScript.Arguments(1)
WScript.Echo Year(Now) & "/" & Month(Now) & "/" & Day(Now), WScript.ScriptName
