Set r = New RegExp
r.Pattern = "(a+)b"
r.Global = True
Set m = r.Execute("aab ab")
x = r.Replace("aab", "[$1]")
