// The built-in macro library run against a project of real SQLite stores.
#include <gtest/gtest.h>

#include "host/components/settings_components.h"
#include "host/utilities.h"
#include "tests/qdsql10/macros/macro_fixture.h"

namespace qd::testing {
namespace {

// SetUp fills four SQLite files under data_ plus DefFile, then registers seven macro names with
// their script functions; other tests call script functions directly through Run.
class Macro76 : public MacroFixture {
 protected:
  void SetUp() override {
    MacroFixture::SetUp();
    // User 1 has two employment rows (departments 10 and 20), two org levels, a group and
    // companies text with a quote. User 2's only org level is NULL; user 4 has none. Row 100 is
    // the record that user 1's nCompanyName and Accessible_To point at.
    RunSql(
        data_ / "users.db",
        "CREATE TABLE tblUser (nID INTEGER, tUserName TEXT, tName TEXT, fDeleted INTEGER DEFAULT 0, Department INTEGER,"
        " nCompanyName INTEGER, Accessible_To INTEGER, Accessible_Companies TEXT, Delegate_For TEXT, nWorkTeam INTEGER,"
        " Supervisor INTEGER, Job_Title INTEGER, nCategoryID INTEGER, Location INTEGER, nPrimaryEmp INTEGER);"
        "INSERT INTO tblUser (nID, tUserName, tName, Department, nCompanyName, Accessible_To, Accessible_Companies,"
        " Delegate_For, nWorkTeam, Supervisor, Job_Title, nPrimaryEmp) VALUES"
        " (1, 'jdoe', 'John Doe', 10, 100, 100, 'O''Hara;Acme', 'Ann', 5, 3, 273, 11);"
        "INSERT INTO tblUser (nID, tUserName, tName, Department, nWorkTeam, nPrimaryEmp) VALUES"
        " (2, 'ann', 'Ann', 20, 5, 21), (3, 'boss', 'Big Boss', 10, NULL, 31), (4, 'pat', 'Pat O''Neil', 20, NULL, 41),"
        " (100, 'acme', 'Acme Corp', NULL, NULL, NULL);"
        "CREATE TABLE tblUser_Employment (nCompositeID INTEGER, nID INTEGER, Department INTEGER);"
        "INSERT INTO tblUser_Employment VALUES (11, 1, 10), (12, 1, 20), (21, 2, 20), (31, 3, 10);"
        "CREATE TABLE tblUser_OrgLevel (nID INTEGER, Org_Level TEXT);"
        "INSERT INTO tblUser_OrgLevel VALUES (1, 'A'), (1, 'B'), (2, NULL);"
        "CREATE TABLE tblGroups (nID INTEGER, tName TEXT); INSERT INTO tblGroups VALUES (1, 'Admins'), (2, 'Helpdesk');"
        "CREATE TABLE tblUserGroups (nUserID INTEGER, nGroupID INTEGER); INSERT INTO tblUserGroups VALUES (3, 1), (1, "
        "2);"
        "CREATE TABLE License (nID INTEGER, tName TEXT); INSERT INTO License VALUES (7, 'Enterprise');");
    // Setting 5001 holds the key text that the EncIssueNumber expectation is built with.
    RunSql(data_ / "lic.db",
           "CREATE TABLE tblSettings (nID INTEGER, tValue TEXT);"
           "INSERT INTO tblSettings VALUES (319, '2'), (5001, 'k3y');");
    // The nIDs here match the department IDs used in users.db.
    RunSql(data_ / "roles.db",
           "CREATE TABLE tblDts (nID INTEGER, tBriefDescription TEXT, Responsible INTEGER);"
           "INSERT INTO tblDts VALUES (10, 'Sales', 3), (20, 'Support', 2);");
    // Record 1 holds the ";"-separated lists. Record 9 has a NULL Org and a Responsible. The
    // second history row changes field 11, with user 4's name as the previous value.
    RunSql(data_ / "dat.db",
           "CREATE TABLE tblDts (nID INTEGER, nUserID INTEGER, nOriginatorID INTEGER, nSubmitterID INTEGER,"
           " Voters_ID1 TEXT, nAssignedWorkTeam INTEGER, Stakeholders TEXT, Level_2 INTEGER, Responsible INTEGER,"
           " Org TEXT, Dept TEXT, Delegate TEXT, Company TEXT);"
           "INSERT INTO tblDts VALUES (1, 2, 1, 4, 'Ann;Big Boss;Nobody', 5, 'Ann;Big Boss', 9, NULL,"
           " 'A1', 'Support', 'Bob;Ann', 'O''Hara'),"
           " (2, 3, 3, 1, NULL, NULL, NULL, NULL, NULL, 'B', 'Sales', 'Ann', 'Acme'),"
           " (3, 3, 3, 1, NULL, NULL, NULL, NULL, NULL, 'C', 'Other', 'Anne', 'Else'),"
           " (9, 1, 1, 1, NULL, NULL, NULL, NULL, 4, NULL, NULL, NULL, NULL);"
           "CREATE TABLE tblUser (nID INTEGER, tName TEXT, fDeleted INTEGER); INSERT INTO tblUser VALUES (1, 'John "
           "Doe', 0);"
           "CREATE TABLE tblHistory (nModifiedDtsFieldID INTEGER, tPreviousValue TEXT, tName TEXT);"
           "INSERT INTO tblHistory VALUES (7, 'x', 'jdoe'), (11, 'Pat O''Neil', 'jdoe');");
    RunSql(DefFile(),
           "CREATE TABLE tblWorkTeams (nID INTEGER, tName TEXT); INSERT INTO tblWorkTeams VALUES (5, 'Night shift');");
    // Only these names can be passed to Expand; the rest are reached by function name.
    const char* macros[][2] = {{"<Today>", "GetMacroToday"},
                               {"<IsNull>", "GetMacroIsNull"},
                               {"<MyOrgLevel>", "GetMacroMyOrgLevel"},
                               {"<MyDepartment>", "GetMacroMyDepartment"},
                               {"<DelegateFor>", "GetMacroDelegateFor"},
                               {"<Companies>", "GetMacroUserAccessibleCompanies"},
                               {"<SessionOpt>", "GetMacroSessionParamOpt"}};
    for (auto& m : macros) AddMacro(m[0], m[1]);
  }

  // Loads the project with the application of the given user.
  void Open(const std::string& user = "jdoe", const std::string& asset = "\"55\"") {
    // user and asset are pasted into the JSON as they are, so asset must be valid JSON text: a
    // quoted string or a number. Calling Open again replaces the project, the application and the
    // macro collection.
    std::string json = R"({ "Name": "Sales", "ID": 1, "Executer": 32,
      "DataStores": [
        { "DSType": 8, "ProviderType": 1, "ConnectionString": "Provider=SQLite;Data Source=lic.db" },
        { "DSType": 16, "ProviderType": 1, "ConnectionString": "Provider=SQLite;Data Source=users.db" },
        { "DSType": 32, "ProviderType": 1, "ConnectionString": "Provider=SQLite;Data Source=dat.db" },
        { "DSType": 64, "ProviderType": 1, "ServerName": "C:\\Data", "DatabaseName": "Sales02.def",
          "ConnectionString": "Provider=SQLite;Data Source=Sales02.def" },
        { "DSType": 4096, "ProviderType": 1, "ConnectionString": "Provider=SQLite;Data Source=roles.db" } ],
      "Fields": [
        { "ID": 1, "FieldName": "nID", "TableName": "tblDts", "TableDSType": 32, "RelationShipType": -1 },
        { "ID": 2, "FieldName": "Stakeholders", "TableName": "tblDts", "TableDSType": 32, "RelationShipType": -1,
          "FieldDataType": 104, "FieldValueTable": "tblUser", "ValueTableDSType": 16,
          "ValueTableIDField": "nID", "ValueTableNameField": "tName" },
        { "ID": 3, "FieldName": "nAssignedWorkTeam", "TableName": "tblDts", "TableDSType": 32, "RelationShipType": -1,
          "FieldValueTable": "tblWorkTeams", "ValueTableDSType": 64, "ValueTableIDField": "nID", "ValueTableNameField": "tName" },
        { "ID": 4, "FieldName": "Org", "TableName": "tblDts", "TableDSType": 32, "RelationShipType": -1 } ],
      "Application": { "User": ")" +
                       user + R"(", "Properties": { "1": 7, "2": )" + asset + R"( }, "Features": [132] } })";
    project_ = CQdProject::LoadFromText(json, data_.string(), "test.json");
    app_ = CQdApplication::FromProject(project_);
    macros_ = MakeRef<CQdMacroCollection>();
    std::string folder;
    // The macro collection is initialized from the DSType 64 store, with an empty folder.
    macros_->Initialize(project_->DataStores()->Item(64), folder, Variant(app_));
  }

  // Runs a function of the script with the four standard arguments.
  Variant Run(const std::string& function, int32_t record = 1, Ref<CQdExpression> condition = nullptr,
              const Variant& history = Variant::Nothing()) {
    // The script sees the application adapter, the record ID, the condition or Nothing, and the
    // history, in that order.
    std::array<Variant, 4> args = {CQdApplicationAdapter::ForScripts(Variant(app_)), Variant(record),
                                   condition ? Variant(condition) : Variant::Nothing(), history};
    return macros_->ScriptEngine()->Run(function, args);
  }

  static Ref<CQdExpression> Condition(const std::string& field, const std::string& op, const std::string& value = "") {
    auto e = MakeRef<CQdExpression>();
    e->FieldName = field;
    e->Operator = op;
    e->Value = value;
    // Field ID 4 is preset so a test can see whether a macro overwrote it.
    e->FieldID = 4;
    return e;
  }

  // The condition's SQL the way the solver writes a rewritten condition.
  static std::string Sql(const CQdExpression& e) {
    // Modified name and operator win over the originals when set; the value is always
    // ModifiedValue. With name "1", operator "=" and value "1", it gives "1 = 1".
    return (e.ModifiedFieldName.empty() ? e.FieldName : e.ModifiedFieldName) + " " +
           (e.ModifiedOperator.empty() ? e.Operator : e.ModifiedOperator) + " " + e.ModifiedValue;
  }

  std::vector<std::string> RecordsWhere(const std::string& where) {
    // Runs straight against dat.db, so a rewritten condition is checked on real rows without the
    // engine.
    return QuerySql(data_ / "dat.db", "SELECT nID FROM tblDts WHERE " + where + " ORDER BY nID");
  }

  Ref<ado::Recordset> History() {
    // Reads the history through the DSType 32 store's connection.
    return project_->DataStores()->Item(32)->GetConnection()->Execute("SELECT * FROM tblHistory");
  }

  Ref<CQdProject> project_;
  Ref<CQdApplication> app_;
  Ref<CQdMacroCollection> macros_;
};

TEST_F(Macro76, DatesOnThursday2024_03_07) {
  Open();
  // Weeks run Sunday to Saturday here. Single dates come back as year/month/day, ranges as BETWEEN
  // #m/d/yyyy# AND #m/d/yyyy#, and the quarter range has two spaces after BETWEEN.
  const std::pair<const char*, const char*> cases[] = {
      {"GetMacroToday", "2024/3/7"},
      {"GetMacro1stDayWeek", "2024/3/3"},
      {"GetMacroLastDayWeek", "2024/3/9"},
      {"GetMacroFirstDayNextWeek", "2024/3/10"},
      {"GetMacroLastDayNextWeek", "2024/3/16"},
      {"GetMacroFirstDayLastWeek", "2024/2/25"},
      {"GetMacroLastDayLastWeek", "2024/3/2"},
      {"GetMacro31DaysAgo", "2024/2/5"},
      {"GetMacro7DaysFromNow", "2024/3/14"},
      {"GetMacro30DaysFromNow", "2024/4/6"},
      {"GetMacro90DaysFromNow", "2024/6/5"},
      {"GetMacroThisYear", "2024/1/1"},
      {"GetMacroLastDayYear", "2024/12/31"},
      {"GetMacroThisMonth", "2024/3/1"},
      {"GetMacroLastDayMonth", "2024/3/31"},
      {"GetMacroFirstDayLastMonth", "2024/2/1"},
      {"GetMacroLastDayLastMonth", "2024/2/29"},
      {"GetMacroThisQuarter", "2024/1/1"},
      {"GetMacroThisYearRange", "BETWEEN #1/1/2024# AND #12/31/2024#"},
      {"GetMacroThisMonthRange", "BETWEEN #3/1/2024# AND #3/31/2024#"},
      {"GetMacroThisQuarterRange", "BETWEEN  #1/1/2024# AND #3/31/2024#"},
  };
  for (auto& [function, expected] : cases) EXPECT_EQ(ToText(Run(function)), expected) << function;
  Variant lastDay = Run("GetMacroLastDayQuarter");
  // This macro returns a Date value, so it is compared as a day serial rather than as text.
  EXPECT_TRUE(lastDay.IsDate());
  EXPECT_EQ(lastDay.ToDate(), 45382.0);  // 2024-03-31
}

TEST_F(Macro76, PeopleAndRecordLookups) {
  Open();
  // The record number changes the answer for EmployeeMgr and AssetResponsible. Record 2 has no
  // Responsible, which gives "0".
  const std::tuple<const char*, int32_t, std::string> cases[] = {
      {"GetMacroIssueNumber", 1, "1"},
      {"GetMacroProjectName", 1, "Sales"},
      {"GetMacroOwner", 1, "2"},
      {"GetMacroOriginator", 1, "1"},
      {"GetMacroSubmitter", 1, "4"},
      {"GetMacroOriginatorName", 1, "John Doe"},
      {"GetMacroUser", 1, "John Doe"},
      {"GetMacroUserID", 1, "1"},
      {"GetMacroContainsUser", 1, "%jdoe%"},
      {"GetMacroUserCompany", 1, "Acme Corp"},
      {"GetMacroAccessibleToMe", 1, "Acme Corp"},
      {"GetMacroAccessibleToMeID", 1, "100"},
      {"GetMacroMyWorkTeam", 1, "Night shift"},
      {"GetMacroWorkTeamMembers", 1, "1;2"},
      {"GetMacroGroupList", 1, "Admins,Helpdesk"},
      {"GetMacroLevel1Approvers", 1, "2;3"},
      {"GetMacroStakeholders", 1, "2;3"},
      {"GetMacroDelegateForIDs", 1, "2"},
      {"GetMacroCurrentLicense", 1, "Enterprise"},
      {"GetMacroEmployeeSupervisor", 1, "3"},
      {"GetMacroEmployeeMgr", 1, "3"},
      {"GetMacroEmployeeMgr", 2, "2"},
      {"GetMacroEmployeeMgr_RequestedAsset", 2, "3"},
      {"GetMacroSrSysAnalyst", 1, "1"},
      {"GetMacroAssetResponsible", 1, "4"},
      {"GetMacroAssetResponsible", 2, "0"},
      {"GetMacroEncIssueNumber", 1, CQdIssueMgr::Token("k3y", "1:1")},
  };
  for (auto& [function, record, expected] : cases) EXPECT_EQ(ToText(Run(function, record)), expected) << function;
}

TEST_F(Macro76, AdminsMayAccessAll) {
  // A member of group 1 gets the column name Accessible_To back instead of an ID.
  Open("boss");
  EXPECT_EQ(ToText(Run("GetMacroAccessibleToMeID")), "Accessible_To");
}

TEST_F(Macro76, RevisionHistoryGivesTheUpdaterAndThePreviousOwner) {
  Open();
  Ref<ado::Recordset> history = History();
  // Moves to the second history row.
  history->MoveNext();  // the row of the owner change, updated by jdoe
  auto condition = Condition("[tblDts].[tName]", "=", "O'Neil");
  // With history, the macro returns the updater's name quoted and writes the condition's value
  // quoted with its inner quote doubled.
  EXPECT_EQ(ToText(Run("GetMacroUser", 1, condition, Variant(history))), "'John Doe'");
  EXPECT_EQ(condition->ModifiedValue, "'O''Neil'");
  // The previous value, a user's name, comes back as that user's ID, 4.
  EXPECT_EQ(ToText(Run("GetMacroPreviousOwner", 1, nullptr, Variant(history))), "4");
  EXPECT_EQ(history->RecordCount(), 2);  // the filter is cleared again

  auto member = Condition("", "=", "Helpdesk");
  auto other = Condition("", "=", "Admins");
  history->MoveFirst();
  // Both calls return the quoted group name, but only a group the user is in keeps it as
  // ModifiedValue. Any other group gets '', so the condition cannot match.
  EXPECT_EQ(ToText(Run("GetMacroIsUserInGroup", 1, member, Variant(history))), "'Helpdesk'");
  EXPECT_EQ(member->ModifiedValue, "'Helpdesk'");
  EXPECT_EQ(ToText(Run("GetMacroIsUserInGroup", 1, other, Variant(history))), "'Admins'");
  EXPECT_EQ(other->ModifiedValue, "''");
}

TEST_F(Macro76, OrgLevelsBecomeLikeAlternatives) {
  Open();
  auto e = Condition("Org", "Like");
  // Expand receives the condition under key 3 of a dictionary. The returned text is the tail of
  // the alternatives, while the full parenthesized condition is built in the expression itself.
  EXPECT_EQ(ToText(macros_->Expand("<MyOrgLevel>",
                                   [&] {
                                     auto d = MakeRef<scripting::Dictionary>();
                                     d->Add(Variant(3), Variant(e));
                                     return Variant(d);
                                   }())),
            "'A%' OR Org Like 'B%')");
  EXPECT_EQ(Sql(*e), "(Org Like 'A%' OR Org Like 'B%')");
  // The same field ID value that the companies and session macros also write.
  EXPECT_EQ(e->FieldID, -19740203);
  // Org values "A1" and "B" match the two level prefixes.
  EXPECT_EQ(RecordsWhere(Sql(*e)), (std::vector<std::string>{"1", "2"}));
}

TEST_F(Macro76, OrgLevelEdgeCases) {
  Open("ann");  // one row, Null: any level
  auto any = Condition("Org", "Like");
  Run("GetMacroMyOrgLevel", 1, any);
  // A single NULL level matches anything, so three alternatives are written, the last for NULL
  // Org, and all four records pass.
  EXPECT_EQ(Sql(*any), "(Org Like '%' OR Org Like '' OR Org IS NULL)");
  EXPECT_EQ(RecordsWhere(Sql(*any)), (std::vector<std::string>{"1", "2", "3", "9"}));
  Open("pat");  // no row: the user's own ID
  auto none = Condition("Org", "Like");
  Run("GetMacroMyOrgLevel", 1, none);
  // With no org-level row, the macro compares the user's own ID.
  EXPECT_EQ(Sql(*none), "([tblUser].[nID] Like 4)");
}

TEST_F(Macro76, TwoDepartmentsBothMatch) {
  Open();
  auto e = Condition("Dept", "=");
  Run("GetMacroMyDepartment", 1, e);
  // One alternative per department of the user's employment rows, each named from roles.db.
  EXPECT_EQ(Sql(*e), "(Dept = 'Sales' OR Dept = 'Support')");
  EXPECT_EQ(RecordsWhere(Sql(*e)), (std::vector<std::string>{"1", "2"}));
}

TEST_F(Macro76, DelegateForMatchesTheNameInAMultiChoiceValue) {
  Open();
  auto e = Condition("Delegate", "=");
  Run("GetMacroDelegateFor", 1, e);
  // Four patterns: the name alone, first, in the middle and last in a ";" list. They only act as
  // patterns with Like, which the next condition uses.
  EXPECT_EQ(Sql(*e), "(Delegate = 'Ann' OR Delegate = 'Ann;%' OR Delegate = '%;Ann;%' OR Delegate = '%;Ann')");
  auto like = Condition("Delegate", "Like");
  Run("GetMacroDelegateFor", 1, like);
  // Record 1 ends its list with the name and record 2 is exactly the name. Record 3's longer name
  // matches none of the patterns.
  EXPECT_EQ(RecordsWhere(Sql(*like)), (std::vector<std::string>{"1", "2"}));
}

TEST_F(Macro76, AccessibleCompaniesBecomeAnInList) {
  Open();
  auto e = Condition("Company", "=");
  EXPECT_EQ(ToText(Run("GetMacroUserAccessibleCompanies", 1, e)), "");
  // The companies text is split on ";" into an IN list with quotes doubled; the value is left
  // empty.
  EXPECT_EQ(e->ModifiedOperator, "IN ('O''Hara','Acme')");
  EXPECT_EQ(e->ModifiedValue, "");
  EXPECT_EQ(e->FieldID, -19740203);
  EXPECT_EQ(RecordsWhere(Sql(*e)), (std::vector<std::string>{"1", "2"}));
  Open("ann");
  auto none = Condition("Company", "=");
  // A user without companies gets "0", and the field ID stays 4.
  EXPECT_EQ(ToText(Run("GetMacroUserAccessibleCompanies", 1, none)), "0");
  EXPECT_EQ(none->FieldID, 4);
}

TEST_F(Macro76, SessionParamOptWithoutTheSessionValueIsTrue) {
  Open();
  auto e = Condition("Org", "=");
  // With no session value, the macro returns "1" and rewrites the condition to always hold.
  EXPECT_EQ(ToText(Run("GetMacroSessionParamOpt", 1, e)), "1");
  e->ModifiedValue = "1";
  EXPECT_EQ(Sql(*e), "1 = 1");
  EXPECT_EQ(e->FieldID, -19740203);
}

TEST_F(Macro76, IsNullAndFeatureRights) {
  Open();
  auto e = Condition("Org", "=");
  Run("GetMacroIsNull", 1, e);
  // The operator becomes " Is Null " with its spaces and the value stays empty, so only record 9
  // passes.
  EXPECT_EQ(Sql(*e), "Org  Is Null  ");
  EXPECT_EQ(RecordsWhere(Sql(*e)), (std::vector<std::string>{"9"}));
  auto location = Condition("Loc", "=");
  // Feature 132 is in the application's Features, so both the return and the field name become
  // "1".
  EXPECT_EQ(ToText(Run("IsAccessibleLocation", 1, location)), "1");  // feature 132
  EXPECT_EQ(location->ModifiedFieldName, "1");
  auto department = Condition("Dept", "=");
  // Without feature 131, the user's department name comes back.
  EXPECT_EQ(ToText(Run("IsAccessibleDepartment", 1, department)), "Sales");  // no feature 131
  auto asset = Condition("[tblDts].[Asset]", "=");
  // The asset comes from application property 2 and leaves the field name unchanged.
  EXPECT_EQ(ToText(Run("GetMacroCurrentAsset", 1, asset)), "55");
  EXPECT_EQ(asset->ModifiedFieldName, "[tblDts].[Asset]");
}

// An ID the macros place into SQL is a number or the macro fails.
TEST_F(Macro76, CurrentAssetIsANumberOrTheMacroFails) {
  struct Case {
    const char* session;
    const char* result;  // nullptr when the macro raises
  };
  // A quoted number and a bare number both pass, and an empty string gives "". A text that is not
  // a number makes the macro raise.
  const Case cases[] = {{"\"55\"", "55"}, {"12", "12"}, {"\"\"", ""}, {"\"0 OR 1=1\"", nullptr}};
  for (const Case& c : cases) {
    Open("jdoe", c.session);
    auto asset = Condition("[tblDts].[Asset]", "=");
    if (c.result) {
      EXPECT_EQ(ToText(Run("GetMacroCurrentAsset", 1, asset)), c.result) << c.session;
    } else {
      EXPECT_ANY_THROW(Run("GetMacroCurrentAsset", 1, asset)) << c.session;
    }
  }
}

// Expand hands the record ID, the condition and the history by reference.
TEST_F(Macro76, ExpandWritesTheArgumentsBackToItsCaller) {
  Open();
  macros_->ScriptEngine()->AddCode(
      "Function SetArgs(app, lngID, oExpr, rec)\n lngID = 42\n rec = \"seen\"\n SetArgs = 1\nEnd Function\n");
  auto macro = MakeRef<CQdMacro>();
  macro->FunctionName("SetArgs");
  macro->Initialize(macros_->ScriptEngine(), Variant(app_));
  // These are the record ID, the condition and the history, handed to Expand in that order.
  std::vector<Variant> late = {Variant(1), Variant::Nothing(), Variant::Nothing()};
  EXPECT_EQ(ToText(macro->Call("Expand", std::span<Variant>(late))), "1");
  // Both assignments in the script reached the caller's vector.
  EXPECT_EQ(late[0].ToLong(), 42);
  EXPECT_EQ(ToText(late[2]), "seen");
}

TEST_F(Macro76, WithoutApplicationLookupsAreEmptyAndNothingIsReported) {
  Open();
  // No application: the first argument is Nothing.
  std::array<Variant, 4> args = {Variant::Nothing(), Variant(1), Variant::Nothing(), Variant::Nothing()};
  os::ClearCapturedApplicationEvents();
  EXPECT_TRUE(macros_->ScriptEngine()->Run("GetMacroOwner", args).IsEmpty());
  EXPECT_EQ(ToText(macros_->ScriptEngine()->Run("GetMacroDelegateForIDs", args)), "0");
  // Missing application data is not reported as an Expand event.
  EXPECT_TRUE(EventsWith("Expand").empty());
}

TEST_F(Macro76, EscapeStrDoublesQuotes) {
  Open();
  // EscapeStr wraps the text in single quotes and doubles each quote inside.
  EXPECT_EQ(ToText(macros_->ScriptEngine()->Eval("EscapeStr(\"O'Ha'ra\")")), "'O''Ha''ra'");
  std::string token = CQdIssueMgr::Token("k3y", "1:1");
  // The token is 43 characters, all from the URL-safe Base64 alphabet, with no "=" padding.
  EXPECT_EQ(token.size(), 43u);
  EXPECT_EQ(token.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_"),
            std::string::npos);
  // A different key gives a different token for the same input.
  EXPECT_NE(token, CQdIssueMgr::Token("other", "1:1"));
}

}  // namespace
}  // namespace qd::testing
