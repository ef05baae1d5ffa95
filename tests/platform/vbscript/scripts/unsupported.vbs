Class C : End Class
Set o = New C
o.NoSuch
