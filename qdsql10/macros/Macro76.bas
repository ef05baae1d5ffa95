'==============================================================================
' Macro76.bas - the standard macros of a project.
'
' Every public function named GetMacro... is a macro function: the macro table
' (tblMacros.tFunctionName) names it, and the library calls it with the
' application object, the record ID, the condition being solved and the
' revision-history recordset (or Nothing), all by reference. Its return value
' takes the macro's place in the condition; a function may also rewrite the
' condition (ModifiedFieldName, ModifiedOperator, ModifiedValue). A function
' that rewrites the condition sets its FieldID to REWRITTEN_CONDITION so that
' the value side is used as written.
'
' This file is written to the project's macro folder when it is missing; the
' copy on disk is the one that runs. Put project macros in CustomMacro.bas.
'==============================================================================
Option Explicit

Const DEBUG_MODE = 0

Const brnLicenses = 8
Const brnUsers = 16
Const brnDat = 32
Const brnDef = 64
Const brnWeb = 256
Const brnResources = 2048
Const brnRoles = 4096
Const brnDSEnsureOpenConnection = 1

Const SINGLE_QUOTE = "'"

Const FLD_STAKEHOLDERS = "Stakeholders"
Const FLD_BUSINESS_OWNER = "Business_Owner"
Const FLD_CUSTOM_APPROVERS = "Custom_Approvers"
Const FLD_JOB_TITLE = "Job_Title"

Const JOB_TITLE_SR_SYS_ANALYST = 273
Const JOB_TITLE_DIR_IT_INFRASTRUCTURE = 679
Const JOB_TITLE_DIR_IT_BUSINESS = 680
Const JOB_TITLE_DIR_IT_SERVICES = 681
Const JOB_TITLE_DIR_IT_SECURITY = 682

Const TABLE_USER = "tblUser"
Const FLD_USER_NAME = "tUserName"
Const FLD_NAME = "tName"
Const FLD_ID = "nID"

Const brnMultiChoice = 104
Const brnRelationshipTypeMainTable = -1

Const FEATURE_ACCESS_ALL_DEPARTMENTS = 131
Const FEATURE_ACCESS_ALL_LOCATIONS = 132

Const ROLES_MAIN_TABLE = "[Roles01_Dat].dbo.[tblDts]"
Const FLD_ITEM_LEVEL = "Item_Level"
Const FLD_USER_LOCATION = "Location"

Const EMP_JOB_MODE_SINGLE = "1"

Const SETTING_JOB_MODE = 319
Const FLD_OWNER_ID = 11
Const REWRITTEN_CONDITION = -19740203
Const FEATURE_SURVEY_VIEWS = 4218945
Const FEATURE_SELF_SERVICE_VIEWS = 8191

'------------------------------------------------------------------------------
' Shared helpers
'------------------------------------------------------------------------------

' Text in single quotes, every single quote inside it doubled.
Function EscapeStr(s)
    EscapeStr = SINGLE_QUOTE & Replace(CStr(s), SINGLE_QUOTE, SINGLE_QUOTE & SINGLE_QUOTE) & SINGLE_QUOTE
End Function

Sub LogMsg(strMessage)
    Dim oLogger
    If DEBUG_MODE <> 1 Then Exit Sub
    Set oLogger = CreateObject("QdSysutils40.CQdEventLogger")
    oLogger.InitializeEventLogger
    oLogger.LogEvent "Macro76: " & strMessage, Nothing, 4, 1
End Sub

Function HasApplication(oBrinmorApplication)
    HasApplication = False
    If IsObject(oBrinmorApplication) Then
        If Not oBrinmorApplication Is Nothing Then HasApplication = True
    End If
End Function

Function HasObject(o)
    HasObject = False
    If IsObject(o) Then
        If Not o Is Nothing Then HasObject = True
    End If
End Function

' Connection of a system data store (users, web views).
Function SystemConnection(oBrinmorApplication, lngDSType)
    Set SystemConnection = oBrinmorApplication.DataStores.Item(lngDSType).GetConnection(brnDSEnsureOpenConnection)
End Function

' Connection of a data store of the current project (data, definitions).
Function ProjectConnection(oBrinmorApplication, lngDSType)
    Set ProjectConnection = oBrinmorApplication.CurrentProject.DataStores.Item(lngDSType).GetConnection(brnDSEnsureOpenConnection)
End Function

' Connection of any data store the project reaches (settings, other projects).
Function AnyConnection(oBrinmorApplication, lngDSType)
    Set AnyConnection = oBrinmorApplication.CurrentProject.GetAllDataStores.Item(lngDSType).GetConnection(brnDSEnsureOpenConnection)
End Function

' First column of the first row, or Empty when the query finds no row.
Function QueryValue(oConnection, strSQL)
    Dim rs
    LogMsg strSQL
    QueryValue = Empty
    Set rs = oConnection.Execute(strSQL, , 1)
    If Not rs.EOF Then QueryValue = rs.Fields(0).Value
    rs.Close
End Function

' First column of every row joined by strSeparator; "" when there is none.
Function QueryList(oConnection, strSQL, strSeparator)
    Dim rs, strList
    LogMsg strSQL
    strList = ""
    Set rs = oConnection.Execute(strSQL, , 1)
    Do While Not rs.EOF
        strList = strList & rs.Fields(0).Value & strSeparator
        rs.MoveNext
    Loop
    rs.Close
    If Len(strList) > 0 Then strList = Left(strList, Len(strList) - Len(strSeparator))
    QueryList = strList
End Function

Function NumberOrZero(v)
    If IsNull(v) Or IsEmpty(v) Then
        NumberOrZero = 0
    ElseIf CStr(v) = "" Then
        NumberOrZero = 0
    Else
        NumberOrZero = v
    End If
End Function

' A number that goes into SQL, as text: "" for no value, else CLng of it (a
' value that is not a number raises).
Function IDText(v)
    If TextOf(v) = "" Then
        IDText = ""
    Else
        IDText = CStr(CLng(v))
    End If
End Function

Function TextOf(v)
    If IsNull(v) Or IsEmpty(v) Then
        TextOf = ""
    Else
        TextOf = CStr(v)
    End If
End Function

' Takes the first token of a ";"-separated text off the text; the last token is the rest.
Function GetToken(ByRef strText, strSeparator)
    Dim lngPos
    lngPos = InStr(1, strText, strSeparator)
    If lngPos = 0 Then
        GetToken = strText
        strText = ""
    Else
        GetToken = Left(strText, lngPos - 1)
        strText = Mid(strText, lngPos + Len(strSeparator))
    End If
End Function

Function FormatYMD(d)
    FormatYMD = Year(d) & "/" & Month(d) & "/" & Day(d)
End Function

' Sunday of the current week.
Function FirstDayOfThisWeek()
    FirstDayOfThisWeek = DateAdd("d", -(Weekday(Date) - 1), Date)
End Function

Function FirstMonthOfThisQuarter()
    FirstMonthOfThisQuarter = ((Month(Date) - 1) \ 3) * 3 + 1
End Function

Function GetFullName(oBrinmorApplication, strLogonName)
    GetFullName = TextOf(QueryValue(SystemConnection(oBrinmorApplication, brnUsers), _
        "SELECT tName FROM [tblUser] WHERE fDeleted = 0 AND tUserName =" & EscapeStr(strLogonName)))
End Function

Function GetIDByLogonName(oBrinmorApplication, strLogonName)
    GetIDByLogonName = NumberOrZero(QueryValue(SystemConnection(oBrinmorApplication, brnUsers), _
        "SELECT [nID] FROM [tblUser] WHERE [tUserName] =" & EscapeStr(strLogonName)))
End Function

Function GetIDByFullName(oBrinmorApplication, strFullName)
    GetIDByFullName = NumberOrZero(QueryValue(SystemConnection(oBrinmorApplication, brnUsers), _
        "SELECT [nID] FROM [tblUser] WHERE [tName] =" & EscapeStr(strFullName)))
End Function

Function GetFullNameByID(oBrinmorApplication, lngUserID)
    GetFullNameByID = TextOf(QueryValue(SystemConnection(oBrinmorApplication, brnUsers), _
        "SELECT [tName] FROM [tblUser] WHERE nID = " & CLng(lngUserID)))
End Function

Function GetJobMode(oBrinmorApplication)
    Dim oSetting
    Set oSetting = CreateObject("QdBrnX20.CQdSetting")
    GetJobMode = TextOf(oSetting.GetSettingValue(AnyConnection(oBrinmorApplication, brnLicenses), SETTING_JOB_MODE))
End Function

Function GetJobTable(oBrinmorApplication)
    If GetJobMode(oBrinmorApplication) = EMP_JOB_MODE_SINGLE Then
        GetJobTable = "tblUser"
    Else
        GetJobTable = "tblUser_Employment"
    End If
End Function

Function GetDepartment(oBrinmorApplication, lngUserID)
    Dim strSQL
    If GetJobMode(oBrinmorApplication) = EMP_JOB_MODE_SINGLE Then
        strSQL = "SELECT Department FROM [tblUser] WHERE fDeleted = 0 AND nID = " & CLng(lngUserID)
    Else
        strSQL = "SELECT B.Department FROM [tblUser] AS A LEFT JOIN [tblUser_Employment] AS B ON A.nPrimaryEmp=B.nCompositeID WHERE fDeleted = 0 AND A.nID = " & CLng(lngUserID)
    End If
    GetDepartment = NumberOrZero(QueryValue(SystemConnection(oBrinmorApplication, brnUsers), strSQL))
End Function

Function GetDeptName(oBrinmorApplication, lngDepartment)
    GetDeptName = TextOf(QueryValue(AnyConnection(oBrinmorApplication, brnRoles), _
        "SELECT [tBriefDescription] FROM [tblDts] WHERE [nID]=" & CLng(lngDepartment)))
End Function

' Names of the user's departments joined by ","; "" when none.
Function GetUserDepts(oBrinmorApplication, lngUserID)
    Dim rs, strNames, strName
    strNames = ""
    Set rs = SystemConnection(oBrinmorApplication, brnUsers).Execute( _
        "SELECT [Department] FROM [" & GetJobTable(oBrinmorApplication) & "] WHERE [nID] =" & CLng(lngUserID), , 1)
    Do While Not rs.EOF
        If Not IsNull(rs.Fields(0).Value) Then
            strName = GetDeptName(oBrinmorApplication, rs.Fields(0).Value)
            If strName <> "" Then strNames = strNames & strName & ","
        End If
        rs.MoveNext
    Loop
    rs.Close
    If Len(strNames) > 0 Then strNames = Left(strNames, Len(strNames) - 1)
    GetUserDepts = strNames
End Function

Function GetGroupManager(oBrinmorApplication)
    Dim oHelper
    Set oHelper = CreateObject("QdScrCOM.CQdCOMIntHpr")
    Set GetGroupManager = oHelper.GetInt(CreateObject("QdBrnX20.CQdGroupMgr"), "IQdGroupMgr")
    GetGroupManager.Initialize oBrinmorApplication.DataStores.Item(brnUsers)
End Function

Function GetUserManager(oBrinmorApplication)
    Dim oHelper
    Set oHelper = CreateObject("QdScrCOM.CQdCOMIntHpr")
    Set GetUserManager = oHelper.GetInt(CreateObject("QdBrnX20.CQdUserMgr"), "IQdUserMgr")
    GetUserManager.Initialize oBrinmorApplication.DataStores.Item(brnUsers)
End Function

Function UserCanAccessAll(oBrinmorApplication, strLogonName)
    Dim arrGroups, i
    UserCanAccessAll = False
    If LCase(strLogonName) = "mailagent" Or LCase(strLogonName) = "issueagent" Then
        UserCanAccessAll = True
        Exit Function
    End If
    arrGroups = GetGroupManager(oBrinmorApplication).GetGroups(False, strLogonName)
    For i = LBound(arrGroups) To UBound(arrGroups)
        If arrGroups(i) = "Admins" Then
            UserCanAccessAll = True
            Exit Function
        End If
    Next
End Function

Function GetMainTableName(oProject)
    Dim oFields, varKey, oField
    GetMainTableName = "tblDts"
    Set oFields = oProject.Fields
    For Each varKey In oFields.Keys
        Set oField = oFields.Item(varKey)
        If oField.RelationShipType = brnRelationshipTypeMainTable Then
            GetMainTableName = oField.TableName
            Exit Function
        End If
    Next
End Function

' Raw value of a field for a record (three arguments: not a macro function).
Function GetFieldValue(oBrinmorApplication, lngDtsRecordID, oField)
    GetFieldValue = QueryValue(AnyConnection(oBrinmorApplication, oField.TableDSType), _
        "SELECT [" & oField.FieldName & "] FROM [" & oField.TableName & "] WHERE nID=" & CLng(lngDtsRecordID))
End Function

' Value of the named field of a record; the IDs of the values for a multi-choice field.
Function GetDtsFieldValue(oBrinmorApplication, lngDtsRecordID, strFieldName)
    Dim oFields, lngFieldID, oField, varValue, strRest, strName, varID, strIDs, oValues
    GetDtsFieldValue = ""
    Set oFields = oBrinmorApplication.CurrentProject.Fields
    lngFieldID = oFields.FindNextFieldIDByName(strFieldName, 0)
    If Not oFields.Exists(lngFieldID) Then Exit Function
    Set oField = oFields.Item(lngFieldID)
    varValue = GetFieldValue(oBrinmorApplication, lngDtsRecordID, oField)
    If oField.FieldDataType <> brnMultiChoice Then
        GetDtsFieldValue = varValue
        Exit Function
    End If
    strRest = TextOf(varValue)
    strIDs = ""
    Set oValues = AnyConnection(oBrinmorApplication, oField.ValueTableDSType)
    Do While strRest <> ""
        strName = GetToken(strRest, ";")
        If strName <> "" Then
            varID = QueryValue(oValues, "SELECT [" & oField.ValueTableIDField & "] FROM [" & oField.FieldValueTable & _
                "] WHERE [" & oField.ValueTableNameField & "]=" & EscapeStr(strName))
            If Not IsEmpty(varID) And Not IsNull(varID) Then strIDs = strIDs & varID & ";"
        End If
    Loop
    If Len(strIDs) > 0 Then strIDs = Left(strIDs, Len(strIDs) - 1)
    GetDtsFieldValue = strIDs
End Function

' The account name of the revision-history row at hand, or "" without history.
Function GetUpdatedByAccount(oBrinmorApplication, lngDtsRecordID, oExpression, recRevisionHistory)
    GetUpdatedByAccount = ""
    If Not HasObject(recRevisionHistory) Then Exit Function
    If recRevisionHistory.EOF Or recRevisionHistory.BOF Then Exit Function
    GetUpdatedByAccount = TextOf(recRevisionHistory.Fields("tName").Value)
End Function

Function ConditionField(oExpression)
    If oExpression.ModifiedFieldName <> "" Then
        ConditionField = oExpression.ModifiedFieldName
    Else
        ConditionField = oExpression.FieldName
    End If
End Function

Function ConditionOperator(oExpression)
    If oExpression.ModifiedOperator <> "" Then
        ConditionOperator = oExpression.ModifiedOperator
    Else
        ConditionOperator = oExpression.Operator
    End If
End Function

' Writes the rewritten condition "(" f o value ")" and returns value & ")".
Function RewriteAsList(oExpression, strField, strValue)
    oExpression.ModifiedFieldName = "(" & strField
    oExpression.ModifiedValue = strValue & ")"
    oExpression.FieldID = REWRITTEN_CONDITION
    RewriteAsList = strValue & ")"
End Function

Function UserIDOf(oBrinmorApplication)
    UserIDOf = GetIDByLogonName(oBrinmorApplication, oBrinmorApplication.User)
End Function

'------------------------------------------------------------------------------
' Dates
'------------------------------------------------------------------------------

Public Function GetMacroToday(oBrinmorApplication, lngDtsRecordID, oExpression, recRevisionHistory)
    GetMacroToday = FormatYMD(Date)
End Function

Public Function GetMacro1stDayWeek(oBrinmorApplication, lngDtsRecordID, oExpression, recRevisionHistory)
    GetMacro1stDayWeek = FormatYMD(FirstDayOfThisWeek())
End Function

Public Function GetMacroLastDayWeek(oBrinmorApplication, lngDtsRecordID, oExpression, recRevisionHistory)
    GetMacroLastDayWeek = FormatYMD(DateAdd("d", 6, FirstDayOfThisWeek()))
End Function

Public Function GetMacroFirstDayNextWeek(oBrinmorApplication, lngDtsRecordID, oExpression, recRevisionHistory)
    GetMacroFirstDayNextWeek = FormatYMD(DateAdd("d", 7, FirstDayOfThisWeek()))
End Function

Public Function GetMacroLastDayNextWeek(oBrinmorApplication, lngDtsRecordID, oExpression, recRevisionHistory)
    GetMacroLastDayNextWeek = FormatYMD(DateAdd("d", 13, FirstDayOfThisWeek()))
End Function

Public Function GetMacroFirstDayLastWeek(oBrinmorApplication, lngDtsRecordID, oExpression, recRevisionHistory)
    GetMacroFirstDayLastWeek = FormatYMD(DateAdd("d", -7, FirstDayOfThisWeek()))
End Function

Public Function GetMacroLastDayLastWeek(oBrinmorApplication, lngDtsRecordID, oExpression, recRevisionHistory)
    GetMacroLastDayLastWeek = FormatYMD(DateAdd("d", -1, FirstDayOfThisWeek()))
End Function

Public Function GetMacro31DaysAgo(oBrinmorApplication, lngDtsRecordID, oExpression, recRevisionHistory)
    GetMacro31DaysAgo = FormatYMD(DateAdd("d", -31, Date))
End Function

Public Function GetMacro7DaysFromNow(oBrinmorApplication, lngDtsRecordID, oExpression, recRevisionHistory)
    GetMacro7DaysFromNow = FormatYMD(DateAdd("d", 7, Date))
End Function

Public Function GetMacro30DaysFromNow(oBrinmorApplication, lngDtsRecordID, oExpression, recRevisionHistory)
    GetMacro30DaysFromNow = FormatYMD(DateAdd("d", 30, Date))
End Function

Public Function GetMacro31DaysFromNow(oBrinmorApplication, lngDtsRecordID, oExpression, recRevisionHistory)
    GetMacro31DaysFromNow = FormatYMD(DateAdd("d", 31, Date))
End Function

Public Function GetMacro60DaysFromNow(oBrinmorApplication, lngDtsRecordID, oExpression, recRevisionHistory)
    GetMacro60DaysFromNow = FormatYMD(DateAdd("d", 60, Date))
End Function

Public Function GetMacro90DaysFromNow(oBrinmorApplication, lngDtsRecordID, oExpression, recRevisionHistory)
    GetMacro90DaysFromNow = FormatYMD(DateAdd("d", 90, Date))
End Function

Public Function GetMacroThisYear(oBrinmorApplication, lngDtsRecordID, oExpression, recRevisionHistory)
    GetMacroThisYear = Year(Date) & "/1/1"
End Function

Public Function GetMacroLastDayYear(oBrinmorApplication, lngDtsRecordID, oExpression, recRevisionHistory)
    GetMacroLastDayYear = Year(Date) & "/12/31"
End Function

Public Function GetMacroThisMonth(oBrinmorApplication, lngDtsRecordID, oExpression, recRevisionHistory)
    GetMacroThisMonth = Year(Date) & "/" & Month(Date) & "/1"
End Function

Public Function GetMacroLastDayMonth(oBrinmorApplication, lngDtsRecordID, oExpression, recRevisionHistory)
    GetMacroLastDayMonth = FormatYMD(DateSerial(Year(Date), Month(Date) + 1, 0))
End Function

Public Function GetMacroFirstDayLastMonth(oBrinmorApplication, lngDtsRecordID, oExpression, recRevisionHistory)
    Dim d
    d = DateAdd("m", -1, Date)
    GetMacroFirstDayLastMonth = Year(d) & "/" & Month(d) & "/1"
End Function

Public Function GetMacroLastDayLastMonth(oBrinmorApplication, lngDtsRecordID, oExpression, recRevisionHistory)
    GetMacroLastDayLastMonth = FormatYMD(DateSerial(Year(Date), Month(Date), 0))
End Function

Public Function GetMacroThisQuarter(oBrinmorApplication, lngDtsRecordID, oExpression, recRevisionHistory)
    GetMacroThisQuarter = Year(Date) & "/" & FirstMonthOfThisQuarter() & "/1"
End Function

Public Function GetMacroLastDayQuarter(oBrinmorApplication, lngDtsRecordID, oExpression, recRevisionHistory)
    GetMacroLastDayQuarter = DateSerial(Year(Date), FirstMonthOfThisQuarter() + 3, 0)
End Function

Public Function GetMacroThisYearRange(oBrinmorApplication, lngDtsRecordID, oExpression, recRevisionHistory)
    GetMacroThisYearRange = "BETWEEN #" & FormatDateTime(DateSerial(Year(Date), 1, 1), vbShortDate) & _
        "# AND #" & FormatDateTime(DateSerial(Year(Date), 12, 31), vbShortDate) & "#"
End Function

Public Function GetMacroThisMonthRange(oBrinmorApplication, lngDtsRecordID, oExpression, recRevisionHistory)
    GetMacroThisMonthRange = "BETWEEN #" & FormatDateTime(DateSerial(Year(Date), Month(Date), 1), vbShortDate) & _
        "# AND #" & FormatDateTime(DateSerial(Year(Date), Month(Date) + 1, 0), vbShortDate) & "#"
End Function

Public Function GetMacroThisQuarterRange(oBrinmorApplication, lngDtsRecordID, oExpression, recRevisionHistory)
    Dim lngFirstMonth
    lngFirstMonth = FirstMonthOfThisQuarter()
    GetMacroThisQuarterRange = "BETWEEN  #" & FormatDateTime(DateSerial(Year(Date), lngFirstMonth, 1), vbShortDate) & _
        "# AND #" & FormatDateTime(DateSerial(Year(Date), lngFirstMonth + 3, 0), vbShortDate) & "#"
End Function

'------------------------------------------------------------------------------
' Records and people
'------------------------------------------------------------------------------

Public Function GetMacroIssueNumber(oBrinmorApplication, lngDtsRecordID, oExpression, recRevisionHistory)
    GetMacroIssueNumber = lngDtsRecordID
End Function

Public Function GetMacroProjectName(oBrinmorApplication, lngDtsRecordID, oExpression, recRevisionHistory)
    If Not HasApplication(oBrinmorApplication) Then Exit Function
    GetMacroProjectName = oBrinmorApplication.CurrentProject.ProjectName
End Function

Function RecordColumn(oBrinmorApplication, lngDtsRecordID, strColumn)
    RecordColumn = QueryValue(ProjectConnection(oBrinmorApplication, brnDat), _
        "SELECT " & strColumn & " FROM tblDts WHERE nID=" & CLng(lngDtsRecordID))
End Function

Public Function GetMacroOwner(oBrinmorApplication, lngDtsRecordID, oExpression, recRevisionHistory)
    If Not HasApplication(oBrinmorApplication) Then Exit Function
    GetMacroOwner = RecordColumn(oBrinmorApplication, lngDtsRecordID, "nUserID")
End Function

Public Function GetMacroOriginator(oBrinmorApplication, lngDtsRecordID, oExpression, recRevisionHistory)
    If Not HasApplication(oBrinmorApplication) Then Exit Function
    GetMacroOriginator = RecordColumn(oBrinmorApplication, lngDtsRecordID, "nOriginatorID")
End Function

Public Function GetMacroDevOwner(oBrinmorApplication, lngDtsRecordID, oExpression, recRevisionHistory)
    If Not HasApplication(oBrinmorApplication) Then Exit Function
    GetMacroDevOwner = RecordColumn(oBrinmorApplication, lngDtsRecordID, "Dev_Owner")
End Function

Public Function GetMacroEmployee(oBrinmorApplication, lngDtsRecordID, oExpression, recRevisionHistory)
    If Not HasApplication(oBrinmorApplication) Then Exit Function
    GetMacroEmployee = RecordColumn(oBrinmorApplication, lngDtsRecordID, "Employee")
End Function

Public Function GetMacroManager(oBrinmorApplication, lngDtsRecordID, oExpression, recRevisionHistory)
    If Not HasApplication(oBrinmorApplication) Then Exit Function
    GetMacroManager = RecordColumn(oBrinmorApplication, lngDtsRecordID, "Manager")
End Function

Public Function GetMacroSubmitter(oBrinmorApplication, lngDtsRecordID, oExpression, recRevisionHistory)
    If Not HasApplication(oBrinmorApplication) Then Exit Function
    GetMacroSubmitter = QueryValue(ProjectConnection(oBrinmorApplication, brnDat), _
        "SELECT nSubmitterID FROM [" & GetMainTableName(oBrinmorApplication.CurrentProject) & "] WHERE nID=" & CLng(lngDtsRecordID))
End Function

Public Function GetMacroOriginatorName(oBrinmorApplication, lngDtsRecordID, oExpression, recRevisionHistory)
    Dim oConnection, varOriginator
    GetMacroOriginatorName = ""
    If Not HasApplication(oBrinmorApplication) Then Exit Function
    Set oConnection = ProjectConnection(oBrinmorApplication, brnDat)
    varOriginator = QueryValue(oConnection, "SELECT [nOriginatorID] FROM [tblDts] WHERE nID = " & CLng(lngDtsRecordID))
    If IsEmpty(varOriginator) Or IsNull(varOriginator) Then Exit Function
    GetMacroOriginatorName = TextOf(QueryValue(oConnection, _
        "SELECT tName FROM [tblUser] WHERE (nID > 0) AND fDeleted = 0 AND nID = " & CLng(varOriginator)))
End Function

Public Function GetMacroPreviousOwner(oBrinmorApplication, lngDtsRecordID, oExpression, recRevisionHistory)
    GetMacroPreviousOwner = ""
    If Not HasObject(recRevisionHistory) Then Exit Function
    If Not HasApplication(oBrinmorApplication) Then Exit Function
    recRevisionHistory.Filter = "nModifiedDtsFieldID = " & FLD_OWNER_ID
    If Not recRevisionHistory.EOF Then
        If Not IsNull(recRevisionHistory.Fields("tPreviousValue").Value) Then
            GetMacroPreviousOwner = QueryValue(SystemConnection(oBrinmorApplication, brnUsers), _
                "SELECT nID FROM tblUser WHERE tName=" & EscapeStr(recRevisionHistory.Fields("tPreviousValue").Value))
        End If
    End If
    recRevisionHistory.Filter = ""
End Function

Public Function GetMacroUser(oBrinmorApplication, lngDtsRecordID, oExpression, recRevisionHistory)
    Dim strUpdater
    If Not HasApplication(oBrinmorApplication) Then Exit Function
    If HasObject(recRevisionHistory) Then
        strUpdater = GetUpdatedByAccount(oBrinmorApplication, lngDtsRecordID, oExpression, recRevisionHistory)
        GetMacroUser = EscapeStr(GetFullName(oBrinmorApplication, strUpdater))
        If HasObject(oExpression) Then oExpression.ModifiedValue = EscapeStr(oExpression.Value)
    Else
        GetMacroUser = GetFullName(oBrinmorApplication, oBrinmorApplication.User)
    End If
End Function

Public Function GetMacroUserID(oBrinmorApplication, lngDtsRecordID, oExpression, recRevisionHistory)
    If Not HasApplication(oBrinmorApplication) Then Exit Function
    GetMacroUserID = UserIDOf(oBrinmorApplication)
End Function

Public Function GetMacroContainsUser(oBrinmorApplication, lngDtsRecordID, oExpression, recRevisionHistory)
    If Not HasApplication(oBrinmorApplication) Then Exit Function
    GetMacroContainsUser = "%" & oBrinmorApplication.User & "%"
End Function

' The updater with history, else the current user.
Function AccountInQuestion(oBrinmorApplication, lngDtsRecordID, oExpression, recRevisionHistory)
    AccountInQuestion = oBrinmorApplication.User
    If HasObject(recRevisionHistory) Then
        AccountInQuestion = GetUpdatedByAccount(oBrinmorApplication, lngDtsRecordID, oExpression, recRevisionHistory)
    End If
End Function

Function NameOfUserReference(oBrinmorApplication, strColumn, strLogonName)
    NameOfUserReference = TextOf(QueryValue(SystemConnection(oBrinmorApplication, brnUsers), _
        "SELECT [tName] FROM [tblUser] WHERE [nID] = (SELECT [" & strColumn & "] FROM [tblUser] WHERE [tUserName] =" & _
        EscapeStr(strLogonName) & ")"))
End Function

Public Function GetMacroUserCompany(oBrinmorApplication, lngDtsRecordID, oExpression, recRevisionHistory)
    If Not HasApplication(oBrinmorApplication) Then Exit Function
    GetMacroUserCompany = NameOfUserReference(oBrinmorApplication, "nCompanyName", _
        AccountInQuestion(oBrinmorApplication, lngDtsRecordID, oExpression, recRevisionHistory))
End Function

Public Function GetMacroAccessibleToMe(oBrinmorApplication, lngDtsRecordID, oExpression, recRevisionHistory)
    If Not HasApplication(oBrinmorApplication) Then Exit Function
    GetMacroAccessibleToMe = NameOfUserReference(oBrinmorApplication, "Accessible_To", _
        AccountInQuestion(oBrinmorApplication, lngDtsRecordID, oExpression, recRevisionHistory))
End Function

Public Function GetMacroAccessibleToMeID(oBrinmorApplication, lngDtsRecordID, oExpression, recRevisionHistory)
    If Not HasApplication(oBrinmorApplication) Then Exit Function
    If UserCanAccessAll(oBrinmorApplication, oBrinmorApplication.User) Then
        GetMacroAccessibleToMeID = "Accessible_To"
    Else
        GetMacroAccessibleToMeID = NumberOrZero(QueryValue(SystemConnection(oBrinmorApplication, brnUsers), _
            "SELECT [Accessible_To] FROM [tblUser] WHERE [tUserName] =" & EscapeStr(oBrinmorApplication.User)))
    End If
End Function

Public Function GetMacroMyWorkTeam(oBrinmorApplication, lngDtsRecordID, oExpression, recRevisionHistory)
    Dim lngTeam, oFields, oField
    GetMacroMyWorkTeam = ""
    If Not HasApplication(oBrinmorApplication) Then Exit Function
    lngTeam = NumberOrZero(QueryValue(SystemConnection(oBrinmorApplication, brnUsers), _
        "SELECT [nWorkTeam] FROM [tblUser] WHERE [tUserName] =" & EscapeStr(oBrinmorApplication.User)))
    If lngTeam <= 0 Then Exit Function
    Set oFields = oBrinmorApplication.CurrentProject.Fields
    Set oField = oFields.Item(oFields.FindNextFieldIDByName("nAssignedWorkTeam", 0))
    GetMacroMyWorkTeam = TextOf(QueryValue(AnyConnection(oBrinmorApplication, oField.ValueTableDSType), _
        "SELECT [" & oField.ValueTableNameField & "] FROM [" & oField.FieldValueTable & "] WHERE [" & _
        oField.ValueTableIDField & "] =" & CLng(lngTeam)))
End Function

Public Function GetMacroWorkTeamMembers(oBrinmorApplication, lngDtsRecordID, oExpression, recRevisionHistory)
    Dim varTeam
    GetMacroWorkTeamMembers = ""
    If Not HasApplication(oBrinmorApplication) Then Exit Function
    varTeam = QueryValue(ProjectConnection(oBrinmorApplication, brnDat), _
        "SELECT nAssignedWorkTeam FROM [tblDts] WHERE nID = " & CLng(lngDtsRecordID))
    If IsNull(varTeam) Or IsEmpty(varTeam) Then Exit Function
    GetMacroWorkTeamMembers = QueryList(SystemConnection(oBrinmorApplication, brnUsers), _
        "SELECT nID FROM tblUser WHERE nWorkTeam = " & CLng(varTeam), ";")
End Function

Public Function GetMacroGroupList(oBrinmorApplication, lngDtsRecordID, oExpression, recRevisionHistory)
    If Not HasApplication(oBrinmorApplication) Then Exit Function
    GetMacroGroupList = Join(GetGroupManager(oBrinmorApplication).GetGroups(True), ",")
End Function

Function ApproversOfLevel(oBrinmorApplication, lngDtsRecordID, lngLevel)
    Dim strNames, strName, varID, strIDs, oUsers
    ApproversOfLevel = ""
    If Not HasApplication(oBrinmorApplication) Then Exit Function
    strNames = TextOf(RecordColumn(oBrinmorApplication, lngDtsRecordID, "Voters_ID" & lngLevel))
    Set oUsers = SystemConnection(oBrinmorApplication, brnUsers)
    strIDs = ""
    Do While strNames <> ""
        strName = GetToken(strNames, ";")
        If strName <> "" Then
            varID = QueryValue(oUsers, "SELECT nID FROM [tblUser] WHERE fDeleted = 0 AND tName =" & EscapeStr(strName))
            If Not IsEmpty(varID) And Not IsNull(varID) Then strIDs = strIDs & varID & ";"
        End If
    Loop
    If Len(strIDs) > 0 Then strIDs = Left(strIDs, Len(strIDs) - 1)
    ApproversOfLevel = strIDs
End Function

Public Function GetMacroLevel1Approvers(oBrinmorApplication, lngDtsRecordID, oExpression, recRevisionHistory)
    GetMacroLevel1Approvers = ApproversOfLevel(oBrinmorApplication, lngDtsRecordID, 1)
End Function

Public Function GetMacroLevel2Approvers(oBrinmorApplication, lngDtsRecordID, oExpression, recRevisionHistory)
    GetMacroLevel2Approvers = ApproversOfLevel(oBrinmorApplication, lngDtsRecordID, 2)
End Function

Public Function GetMacroLevel3Approvers(oBrinmorApplication, lngDtsRecordID, oExpression, recRevisionHistory)
    GetMacroLevel3Approvers = ApproversOfLevel(oBrinmorApplication, lngDtsRecordID, 3)
End Function

Public Function GetMacroStakeholders(oBrinmorApplication, lngDtsRecordID, oExpression, recRevisionHistory)
    If Not HasApplication(oBrinmorApplication) Then Exit Function
    GetMacroStakeholders = GetDtsFieldValue(oBrinmorApplication, lngDtsRecordID, FLD_STAKEHOLDERS)
End Function

Public Function GetMacroBusinessOwner(oBrinmorApplication, lngDtsRecordID, oExpression, recRevisionHistory)
    If Not HasApplication(oBrinmorApplication) Then Exit Function
    GetMacroBusinessOwner = GetDtsFieldValue(oBrinmorApplication, lngDtsRecordID, FLD_BUSINESS_OWNER)
End Function

Public Function GetMacroReqNotifSubject(oBrinmorApplication, lngDtsRecordID, oExpression, recRevisionHistory)
    Dim rs, strSubject, arrTables, i, varID, oDef
    GetMacroReqNotifSubject = ""
    If Not HasApplication(oBrinmorApplication) Then Exit Function
    strSubject = "Requirements Notification - Issue " & lngDtsRecordID
    arrTables = Array("tblProducts", "tblFeatures", "tblSubFeatures")
    Set oDef = ProjectConnection(oBrinmorApplication, brnDef)
    Set rs = ProjectConnection(oBrinmorApplication, brnDat).Execute( _
        "SELECT Product, Feature, SubFeature FROM tblDts WHERE nID=" & CLng(lngDtsRecordID), , 1)
    If Not rs.EOF Then
        For i = 0 To 2
            varID = rs.Fields(i).Value
            If TextOf(varID) <> "" Then
                strSubject = strSubject & " - " & TextOf(QueryValue(oDef, _
                    "SELECT tName FROM [" & arrTables(i) & "] WHERE nID = " & CLng(varID)))
            End If
        Next
    End If
    rs.Close
    GetMacroReqNotifSubject = strSubject
End Function

Public Function GetMacroEncIssueNumber(oBrinmorApplication, lngDtsRecordID, oExpression, recRevisionHistory)
    Dim oIssueMgr
    If Not HasApplication(oBrinmorApplication) Then Exit Function
    Set oIssueMgr = CreateObject("QdRazeruzIre65.CQdIssueMgr")
    GetMacroEncIssueNumber = oIssueMgr.EncryptIssueID(lngDtsRecordID, oBrinmorApplication.CurrentProject, oBrinmorApplication)
End Function

' A user column of the resource request behind an action record (0 when none).
Function ResourceRequestUser(oBrinmorApplication, lngDtsRecordID, strColumn)
    ResourceRequestUser = NumberOrZero(QueryValue(AnyConnection(oBrinmorApplication, brnResources), _
        "SELECT [" & strColumn & "] FROM [tblDts] WHERE [nID] = (SELECT [nResID] FROM [tblActRes] WHERE [nActID]=" & _
        CLng(lngDtsRecordID) & ")"))
End Function

Public Function GetMacroResourceRequestor(oBrinmorApplication, lngDtsRecordID, oExpression, recRevisionHistory)
    Dim lngUser
    GetMacroResourceRequestor = ""
    If Not HasApplication(oBrinmorApplication) Then Exit Function
    lngUser = ResourceRequestUser(oBrinmorApplication, lngDtsRecordID, "nSubmitterID")
    If lngUser <> 0 Then GetMacroResourceRequestor = GetFullNameByID(oBrinmorApplication, lngUser)
End Function

Public Function GetMacroResourceOwner(oBrinmorApplication, lngDtsRecordID, oExpression, recRevisionHistory)
    Dim lngUser
    GetMacroResourceOwner = ""
    If Not HasApplication(oBrinmorApplication) Then Exit Function
    lngUser = ResourceRequestUser(oBrinmorApplication, lngDtsRecordID, "nUserID")
    If lngUser > 0 Then GetMacroResourceOwner = GetFullNameByID(oBrinmorApplication, lngUser)
End Function

Public Function GetMacroRequestorDir(oBrinmorApplication, lngDtsRecordID, oExpression, recRevisionHistory)
    Dim lngUser, lngDepartment, varDirector
    GetMacroRequestorDir = ""
    If Not HasApplication(oBrinmorApplication) Then Exit Function
    lngUser = ResourceRequestUser(oBrinmorApplication, lngDtsRecordID, "nSubmitterID")
    lngDepartment = GetDepartment(oBrinmorApplication, lngUser)
    varDirector = QueryValue(SystemConnection(oBrinmorApplication, brnUsers), _
        "SELECT tName FROM [tblUser] WHERE fDeleted = 0 AND Department =" & CLng(lngDepartment) & " AND [nCategoryID] = 1")
    If TextOf(varDirector) <> "" Then
        GetMacroRequestorDir = varDirector
    Else
        GetMacroRequestorDir = GetFullNameByID(oBrinmorApplication, lngUser)
    End If
End Function

' The responsible person of a department, as an ID (0 when none).
Function DepartmentResponsible(oBrinmorApplication, lngDepartment)
    DepartmentResponsible = NumberOrZero(QueryValue(AnyConnection(oBrinmorApplication, brnRoles), _
        "SELECT [Responsible] FROM [tblDts] WHERE [nID] = " & CLng(lngDepartment)))
End Function

Public Function GetMacroResourceEmployeeMgr(oBrinmorApplication, lngDtsRecordID, oExpression, recRevisionHistory)
    Dim lngEmployee, lngResponsible
    GetMacroResourceEmployeeMgr = ""
    If Not HasApplication(oBrinmorApplication) Then Exit Function
    lngEmployee = NumberOrZero(QueryValue(AnyConnection(oBrinmorApplication, brnResources), _
        "SELECT [nEmpID] FROM [tblEmpRes] WHERE [nResID] = (SELECT [nResID] FROM [tblActRes] WHERE [nActID]=" & _
        CLng(lngDtsRecordID) & ")"))
    lngResponsible = DepartmentResponsible(oBrinmorApplication, GetDepartment(oBrinmorApplication, lngEmployee))
    GetMacroResourceEmployeeMgr = GetFullNameByID(oBrinmorApplication, lngResponsible)
End Function

Public Function GetMacroActionRequestor(oBrinmorApplication, lngDtsRecordID, oExpression, recRevisionHistory)
    GetMacroActionRequestor = 0
    If Not HasApplication(oBrinmorApplication) Then Exit Function
    GetMacroActionRequestor = NumberOrZero(QueryValue(AnyConnection(oBrinmorApplication, brnDat), _
        "SELECT [nSubmitterID] FROM [tblDts] WHERE [nID] = " & CLng(lngDtsRecordID)))
End Function

' The second argument is an employee ID.
Public Function GetMacroEmployeeMgr(oBrinmorApplication, lngDtsRecordID, oExpression, recRevisionHistory)
    GetMacroEmployeeMgr = 0
    If Not HasApplication(oBrinmorApplication) Then Exit Function
    GetMacroEmployeeMgr = DepartmentResponsible(oBrinmorApplication, GetDepartment(oBrinmorApplication, lngDtsRecordID))
End Function

' The second argument is an employee ID.
Public Function GetMacroEmployeeSupervisor(oBrinmorApplication, lngDtsRecordID, oExpression, recRevisionHistory)
    If Not HasApplication(oBrinmorApplication) Then Exit Function
    GetMacroEmployeeSupervisor = QueryValue(SystemConnection(oBrinmorApplication, brnUsers), _
        "SELECT [Supervisor] FROM [tblUser] WHERE nID = " & CLng(lngDtsRecordID))
End Function

Function RequestedAssetOwner(oBrinmorApplication, lngDtsRecordID)
    RequestedAssetOwner = NumberOrZero(QueryValue(ProjectConnection(oBrinmorApplication, brnDat), _
        "SELECT [nUserID] FROM tblDts WHERE nID=" & CLng(lngDtsRecordID)))
End Function

Public Function GetMacroEmployeeMgr_RequestedAsset(oBrinmorApplication, lngDtsRecordID, oExpression, recRevisionHistory)
    Dim lngOwner
    If Not HasApplication(oBrinmorApplication) Then Exit Function
    lngOwner = RequestedAssetOwner(oBrinmorApplication, lngDtsRecordID)
    GetMacroEmployeeMgr_RequestedAsset = GetMacroEmployeeMgr(oBrinmorApplication, lngOwner, oExpression, recRevisionHistory)
End Function

Public Function GetMacroEmployeeSupervisor_RequestedAsset(oBrinmorApplication, lngDtsRecordID, oExpression, recRevisionHistory)
    Dim lngOwner
    If Not HasApplication(oBrinmorApplication) Then Exit Function
    lngOwner = RequestedAssetOwner(oBrinmorApplication, lngDtsRecordID)
    GetMacroEmployeeSupervisor_RequestedAsset = GetMacroEmployeeSupervisor(oBrinmorApplication, lngOwner, oExpression, recRevisionHistory)
End Function

Public Function GetMacroCustomApprovers_RequestedAsset(oBrinmorApplication, lngDtsRecordID, oExpression, recRevisionHistory)
    If Not HasApplication(oBrinmorApplication) Then Exit Function
    GetMacroCustomApprovers_RequestedAsset = GetDtsFieldValue(oBrinmorApplication, lngDtsRecordID, FLD_CUSTOM_APPROVERS)
End Function

Function FirstUserWithJobTitle(oBrinmorApplication, lngJobTitle)
    If Not HasApplication(oBrinmorApplication) Then Exit Function
    FirstUserWithJobTitle = QueryValue(SystemConnection(oBrinmorApplication, brnUsers), _
        "SELECT nID FROM [tblUser] WHERE [" & FLD_JOB_TITLE & "]=" & lngJobTitle)
End Function

Public Function GetMacroSrSysAnalyst(oBrinmorApplication, lngDtsRecordID, oExpression, recRevisionHistory)
    GetMacroSrSysAnalyst = FirstUserWithJobTitle(oBrinmorApplication, JOB_TITLE_SR_SYS_ANALYST)
End Function

Public Function GetMacroDirITBusiness(oBrinmorApplication, lngDtsRecordID, oExpression, recRevisionHistory)
    GetMacroDirITBusiness = FirstUserWithJobTitle(oBrinmorApplication, JOB_TITLE_DIR_IT_BUSINESS)
End Function

Public Function GetMacroDirITInfrastructure(oBrinmorApplication, lngDtsRecordID, oExpression, recRevisionHistory)
    GetMacroDirITInfrastructure = FirstUserWithJobTitle(oBrinmorApplication, JOB_TITLE_DIR_IT_INFRASTRUCTURE)
End Function

Public Function GetMacroDirITServices(oBrinmorApplication, lngDtsRecordID, oExpression, recRevisionHistory)
    GetMacroDirITServices = FirstUserWithJobTitle(oBrinmorApplication, JOB_TITLE_DIR_IT_SERVICES)
End Function

Public Function GetMacroDirITSecurity(oBrinmorApplication, lngDtsRecordID, oExpression, recRevisionHistory)
    GetMacroDirITSecurity = FirstUserWithJobTitle(oBrinmorApplication, JOB_TITLE_DIR_IT_SECURITY)
End Function

Public Function GetMacroAssetResponsible(oBrinmorApplication, lngDtsRecordID, oExpression, recRevisionHistory)
    GetMacroAssetResponsible = 0
    If Not HasApplication(oBrinmorApplication) Then Exit Function
    GetMacroAssetResponsible = NumberOrZero(QueryValue(ProjectConnection(oBrinmorApplication, brnDat), _
        "SELECT [Responsible] FROM [tblDts] WHERE [nID] = (SELECT [Level_2] FROM [tblDts] WHERE [nID] = " & _
        CLng(lngDtsRecordID) & ")"))
End Function

' The ";"-separated full names the current user delegates for ("" for nobody).
Function DelegateForNames(oBrinmorApplication)
    DelegateForNames = TextOf(QueryValue(SystemConnection(oBrinmorApplication, brnUsers), _
        "SELECT [Delegate_For] FROM [tblUser] WHERE fDeleted = 0 AND [nID] =" & CLng(UserIDOf(oBrinmorApplication))))
End Function

Public Function GetMacroDelegateForIDs(oBrinmorApplication, lngDtsRecordID, oExpression, recRevisionHistory)
    Dim strNames, strName, strIDs
    GetMacroDelegateForIDs = "0"
    If Not HasApplication(oBrinmorApplication) Then Exit Function
    strNames = DelegateForNames(oBrinmorApplication)
    If strNames = "" Then Exit Function
    strIDs = ""
    Do While strNames <> ""
        strName = GetToken(strNames, ";")
        strIDs = strIDs & GetIDByFullName(oBrinmorApplication, strName) & ","
    Loop
    GetMacroDelegateForIDs = Left(strIDs, Len(strIDs) - 1)
End Function

Public Function GetMacroCurrentLicense(oBrinmorApplication, lngDtsRecordID, oExpression, recRevisionHistory)
    Dim oProperties
    GetMacroCurrentLicense = ""
    If Not HasApplication(oBrinmorApplication) Then Exit Function
    Set oProperties = oBrinmorApplication.Properties
    If Not oProperties.Exists("1") Then Exit Function
    GetMacroCurrentLicense = TextOf(QueryValue(SystemConnection(oBrinmorApplication, brnUsers), _
        "SELECT [tName] FROM [License] WHERE [nID]=" & CLng(oProperties.Item("1"))))
End Function

Public Function GetFirstSurveyViewBaseURL(oBrinmorApplication, lngDtsRecordID, oExpression, recRevisionHistory)
    GetFirstSurveyViewBaseURL = FirstWebViewURL(oBrinmorApplication, FEATURE_SURVEY_VIEWS)
End Function

Public Function GetFirstSSVBaseURL(oBrinmorApplication, lngDtsRecordID, oExpression, recRevisionHistory)
    GetFirstSSVBaseURL = FirstWebViewURL(oBrinmorApplication, FEATURE_SELF_SERVICE_VIEWS)
End Function

Function FirstWebViewURL(oBrinmorApplication, lngFeature)
    FirstWebViewURL = ""
    If Not HasApplication(oBrinmorApplication) Then Exit Function
    FirstWebViewURL = TextOf(QueryValue(SystemConnection(oBrinmorApplication, brnWeb), _
        "SELECT TOP 1 [tURL] FROM [tblWebViews] WHERE [nFeatureId]=" & lngFeature & " AND [nProjectID]=" & _
        CLng(oBrinmorApplication.CurrentProject.ProjectID)))
End Function

'------------------------------------------------------------------------------
' Macros that rewrite their condition
'------------------------------------------------------------------------------

Public Function GetMacroIsNull(oBrinmorApplication, lngDtsRecordID, oExpression, recRevisionHistory)
    oExpression.ModifiedOperator = " Is Null "
    oExpression.ModifiedValue = ""
    oExpression.FieldID = REWRITTEN_CONDITION
End Function

Public Function GetMacroNotIsNull(oBrinmorApplication, lngDtsRecordID, oExpression, recRevisionHistory)
    oExpression.ModifiedOperator = "Is Not Null"
    oExpression.ModifiedValue = ""
    oExpression.FieldID = REWRITTEN_CONDITION
End Function

Public Function GetMacroIsUserInGroup(oBrinmorApplication, lngDtsRecordID, oExpression, recRevisionHistory)
    Dim strUpdater
    GetMacroIsUserInGroup = ""
    If Not HasApplication(oBrinmorApplication) Then Exit Function
    strUpdater = GetUpdatedByAccount(oBrinmorApplication, lngDtsRecordID, oExpression, recRevisionHistory)
    If strUpdater = "" Then Exit Function
    If GetUserManager(oBrinmorApplication).IsMemberOfGroup(strUpdater, oExpression.Value) Then
        oExpression.ModifiedValue = EscapeStr(oExpression.Value)
    Else
        oExpression.ModifiedValue = "''"
    End If
    GetMacroIsUserInGroup = EscapeStr(oExpression.Value)
End Function

' The clause that lets a level-less user see every level.
Function AnyLevelClause(strField, strOperator)
    AnyLevelClause = " OR " & strField & " " & strOperator & " '' OR " & strField & " IS NULL"
End Function

Public Function GetMacroMyOrgLevel(oBrinmorApplication, lngDtsRecordID, oExpression, recRevisionHistory)
    Dim lngUserID, rs, strLevels, fFirst, strField, strOperator, strValue, arrLevels, i
    GetMacroMyOrgLevel = ""
    If Not HasApplication(oBrinmorApplication) Then Exit Function
    lngUserID = UserIDOf(oBrinmorApplication)
    strField = ConditionField(oExpression)
    strOperator = ConditionOperator(oExpression)
    Set rs = SystemConnection(oBrinmorApplication, brnUsers).Execute( _
        "SELECT [Org_Level] FROM [tblUser_OrgLevel] WHERE [nID] =" & CLng(lngUserID), , 1)
    If rs.EOF Then
        strLevels = "-9999"
    Else
        fFirst = True
        Do While Not rs.EOF
            If fFirst Then
                strLevels = TextOf(rs.Fields(0).Value)
                fFirst = False
            Else
                strLevels = strLevels & "," & TextOf(rs.Fields(0).Value)
            End If
            rs.MoveNext
        Loop
    End If
    rs.Close
    If strLevels = "-9999" Then
        strField = "[tblUser].[nID]"
        strValue = CStr(lngUserID)
    ElseIf strLevels = "" Then
        strValue = EscapeStr("%") & AnyLevelClause(strField, strOperator)
    Else
        arrLevels = Split(strLevels, ",")
        strValue = EscapeStr(arrLevels(0) & "%")
        For i = 1 To UBound(arrLevels)
            If arrLevels(i) = "" Then
                strValue = strValue & AnyLevelClause(strField, strOperator)
            Else
                strValue = strValue & " OR " & strField & " " & strOperator & " " & EscapeStr(arrLevels(i) & "%")
            End If
        Next
    End If
    GetMacroMyOrgLevel = RewriteAsList(oExpression, strField, strValue)
End Function

Public Function GetMacroMyDepartment(oBrinmorApplication, lngDtsRecordID, oExpression, recRevisionHistory)
    Dim lngUserID, strNames, strField, strOperator, strValue, arrNames, i
    GetMacroMyDepartment = ""
    If Not HasApplication(oBrinmorApplication) Then Exit Function
    lngUserID = UserIDOf(oBrinmorApplication)
    strField = ConditionField(oExpression)
    strOperator = ConditionOperator(oExpression)
    strNames = GetUserDepts(oBrinmorApplication, lngUserID)
    If strNames = "" Then
        strField = "[tblUser].[nID]"
        strValue = CStr(lngUserID)
    Else
        arrNames = Split(strNames, ",")
        strValue = EscapeStr(arrNames(0))
        For i = 1 To UBound(arrNames)
            strValue = strValue & " OR " & strField & " " & strOperator & " " & EscapeStr(arrNames(i))
        Next
    End If
    GetMacroMyDepartment = RewriteAsList(oExpression, strField, strValue)
End Function

Public Function GetMacroDelegateFor(oBrinmorApplication, lngDtsRecordID, oExpression, recRevisionHistory)
    Dim strNames, strName, strField, strOperator, strValue, strMatch
    GetMacroDelegateFor = ""
    If Not HasApplication(oBrinmorApplication) Then Exit Function
    strNames = DelegateForNames(oBrinmorApplication)
    If strNames = "" Then Exit Function
    strField = ConditionField(oExpression)
    strOperator = ConditionOperator(oExpression)
    strValue = ""
    Do While strNames <> ""
        strName = GetToken(strNames, ";")
        strMatch = EscapeStr(strName) & _
            " OR " & strField & " " & strOperator & " " & EscapeStr(strName & ";%") & _
            " OR " & strField & " " & strOperator & " " & EscapeStr("%;" & strName & ";%") & _
            " OR " & strField & " " & strOperator & " " & EscapeStr("%;" & strName)
        If strValue = "" Then
            strValue = strMatch
        Else
            strValue = strValue & " OR " & strField & " " & strOperator & strMatch
        End If
    Loop
    GetMacroDelegateFor = RewriteAsList(oExpression, strField, strValue)
End Function

Public Function GetMacroUserAccessibleCompanies(oBrinmorApplication, lngDtsRecordID, oExpression, recRevisionHistory)
    Dim strCompanies, arrCompanies, strList, i
    GetMacroUserAccessibleCompanies = 0
    If Not HasApplication(oBrinmorApplication) Then Exit Function
    strCompanies = TextOf(QueryValue(SystemConnection(oBrinmorApplication, brnUsers), _
        "SELECT [Accessible_Companies] FROM [tblUser] WHERE [tUserName] =" & EscapeStr(oBrinmorApplication.User)))
    If strCompanies = "" Then Exit Function
    arrCompanies = Split(strCompanies, ";")
    strList = ""
    For i = 0 To UBound(arrCompanies)
        If i > 0 Then strList = strList & ","
        strList = strList & EscapeStr(arrCompanies(i))
    Next
    oExpression.ModifiedOperator = "IN (" & strList & ")"
    oExpression.ModifiedValue = ""
    oExpression.FieldID = REWRITTEN_CONDITION
    GetMacroUserAccessibleCompanies = ""
End Function

Public Function GetMacroCurrentAsset(oBrinmorApplication, lngDtsRecordID, oExpression, recRevisionHistory)
    Dim oProperties
    GetMacroCurrentAsset = ""
    If Not HasApplication(oBrinmorApplication) Then Exit Function
    Set oProperties = oBrinmorApplication.Properties
    ' The asset ID goes into the statement: a number, or the macro fails.
    If oProperties.Exists("2") Then GetMacroCurrentAsset = IDText(oProperties.Item("2"))
    oExpression.ModifiedFieldName = oExpression.FieldName
    oExpression.FieldID = REWRITTEN_CONDITION
End Function

Public Function IsAccessibleDepartment(oBrinmorApplication, lngDtsRecordID, oExpression, recRevisionHistory)
    If Not HasApplication(oBrinmorApplication) Then Exit Function
    If oBrinmorApplication.Features.Exists(FEATURE_ACCESS_ALL_DEPARTMENTS) Then
        oExpression.ModifiedFieldName = 1
        oExpression.FieldID = REWRITTEN_CONDITION
        IsAccessibleDepartment = 1
    Else
        IsAccessibleDepartment = GetDeptName(oBrinmorApplication, _
            GetDepartment(oBrinmorApplication, UserIDOf(oBrinmorApplication)))
    End If
End Function

Public Function IsAccessibleLocation(oBrinmorApplication, lngDtsRecordID, oExpression, recRevisionHistory)
    Dim lngLocation, varLevel
    If Not HasApplication(oBrinmorApplication) Then Exit Function
    If oBrinmorApplication.Features.Exists(FEATURE_ACCESS_ALL_LOCATIONS) Then
        oExpression.ModifiedFieldName = 1
        oExpression.FieldID = REWRITTEN_CONDITION
        IsAccessibleLocation = 1
        Exit Function
    End If
    lngLocation = NumberOrZero(QueryValue(SystemConnection(oBrinmorApplication, brnUsers), _
        "SELECT [" & FLD_USER_LOCATION & "] FROM [tblUser] WHERE [nID] =" & CLng(UserIDOf(oBrinmorApplication))))
    varLevel = QueryValue(ProjectConnection(oBrinmorApplication, brnDat), _
        "SELECT [" & FLD_ITEM_LEVEL & "] FROM " & ROLES_MAIN_TABLE & " WHERE nID = " & CLng(lngLocation))
    oExpression.ModifiedOperator = " IN "
    oExpression.FieldID = REWRITTEN_CONDITION
    IsAccessibleLocation = "(SELECT tBriefDescription FROM " & ROLES_MAIN_TABLE & " WHERE nID=" & CLng(lngLocation) & _
        " OR [Level_" & IDText(varLevel) & "]=" & CLng(lngLocation) & " )"
End Function

Public Function GetMacroSessionParam(oBrinmorApplication, lngDtsRecordID, oExpression, recRevisionHistory)
    Dim strKey, varValue, oFields, oChoices
    GetMacroSessionParam = ""
    If Not HasApplication(oBrinmorApplication) Then Exit Function
    strKey = CStr(oExpression.FieldID)
    varValue = 0
    If oBrinmorApplication.Properties.Exists(strKey) Then varValue = oBrinmorApplication.Properties.Item(strKey)
    Set oFields = oBrinmorApplication.CurrentProject.Fields
    If Not oFields.Exists(oExpression.FieldID) Then Exit Function
    If oFields.Item(oExpression.FieldID).FieldValueTable = "" Then Exit Function
    Set oChoices = oFields.Item(oExpression.FieldID).ChoiceValues
    If Not HasObject(oChoices) Then Exit Function
    GetMacroSessionParam = TextOf(oChoices.GetNameFromID(varValue))
End Function

Public Function GetMacroSessionParamOpt(oBrinmorApplication, lngDtsRecordID, oExpression, recRevisionHistory)
    GetMacroSessionParamOpt = GetMacroSessionParam(oBrinmorApplication, lngDtsRecordID, oExpression, recRevisionHistory)
    If GetMacroSessionParamOpt = "" Then
        oExpression.ModifiedFieldName = "1"
        oExpression.FieldID = REWRITTEN_CONDITION
        GetMacroSessionParamOpt = "1"
    End If
End Function
