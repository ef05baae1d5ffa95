'==============================================================================
' CustomMacro.bas
'
' Macro functions of this project. Each macro of the macro table names a
' function here or in Macro76.bas by its column tFunctionName. A function takes
' the application object, the record ID, the condition being solved and the
' revision-history recordset, in this order, and returns the macro's text.
'==============================================================================

' Add your custom macros to this file

'Public Function GetMacroToday(oBrinmorApplication, lngDtsRecordID, oExpression, recRevisionHistory)
'    GetMacroToday = Year(Date) & "/" & Month(Date) & "/" & Day(Date)
'End Function
