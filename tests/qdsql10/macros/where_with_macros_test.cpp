// Macros in condition rows, solved by the engine's WHERE builder and run on SQLite.
#include <gtest/gtest.h>

#include "platform/automation/safe_array.h"
#include "qdsql10/engine/sql_engine.h"
#include "tests/qdsql10/macros/macro_fixture.h"

namespace qd::testing {
namespace {

// Builds a project with users, data and definition stores on SQLite. A macro collection and a SQL
// engine are wired together so that condition rows holding macro names can be turned into WHERE
// clauses and run.
class WhereWithMacros : public MacroFixture {
 protected:
  void SetUp() override {
    MacroFixture::SetUp();
    // User jdoe has org levels A and B and the company list "O'Hara;Acme". The doubled quote
    // checks that apostrophes survive into SQL.
    RunSql(data_ / "users.db",
           "CREATE TABLE tblUser (nID INTEGER, tUserName TEXT, tName TEXT, fDeleted INTEGER DEFAULT 0,"
           " Accessible_Companies TEXT);"
           "INSERT INTO tblUser VALUES (1, 'jdoe', 'John Doe', 0, 'O''Hara;Acme');"
           "CREATE TABLE tblUser_OrgLevel (nID INTEGER, Org_Level TEXT);"
           "INSERT INTO tblUser_OrgLevel VALUES (1, 'A'), (1, 'B');");
    // Row 1 (A1, O'Hara, x), row 2 (B, Acme, NULL) and row 3 (C, Else, y) give each macro a
    // distinct subset to match.
    RunSql(data_ / "dat.db",
           "CREATE TABLE tblDts (nID INTEGER, Org TEXT, Company TEXT, tTitle TEXT);"
           "INSERT INTO tblDts VALUES (1, 'A1', 'O''Hara', 'x'), (2, 'B', 'Acme', NULL), (3, 'C', 'Else', 'y');");
    // <Broken> names a function that no script defines, so its expansion fails.
    for (auto& [name, function] :
         std::initializer_list<std::pair<const char*, const char*>>{{"<MyOrgLevel>", "GetMacroMyOrgLevel"},
                                                                    {"<Companies>", "GetMacroUserAccessibleCompanies"},
                                                                    {"<IsNull>", "GetMacroIsNull"},
                                                                    {"<SessionOpt>", "GetMacroSessionParamOpt"},
                                                                    {"<Broken>", "NoSuchFunction"}})
      AddMacro(name, function);
    // The relative Data Source names match the files created in data_, which is passed as the
    // second argument.
    project_ = CQdProject::LoadFromText(R"({ "Name": "Sales", "ID": 1, "Executer": 32,
      "DataStores": [
        { "DSType": 16, "ProviderType": 3, "ConnectionString": "Provider=SQLite;Data Source=users.db" },
        { "DSType": 32, "ProviderType": 3, "ConnectionString": "Provider=SQLite;Data Source=dat.db" },
        { "DSType": 64, "ProviderType": 1, "ServerName": "C:\\Data", "DatabaseName": "Sales02.def",
          "ConnectionString": "Provider=SQLite;Data Source=Sales02.def" } ],
      "Fields": [
        { "ID": 1, "FieldName": "nID", "TableName": "tblDts", "TableDSType": 32, "RelationShipType": -1, "FieldDataType": 3 },
        { "ID": 2, "FieldName": "Org", "TableName": "tblDts", "TableDSType": 32, "RelationShipType": -1, "FieldDataType": 10 },
        { "ID": 3, "FieldName": "Company", "TableName": "tblDts", "TableDSType": 32, "RelationShipType": -1, "FieldDataType": 10 },
        { "ID": 4, "FieldName": "tTitle", "TableName": "tblDts", "TableDSType": 32, "RelationShipType": -1, "FieldDataType": 10 } ],
      "Application": { "User": "jdoe" } })",
                                        data_.string(), "where.json");
    app_ = CQdApplication::FromProject(project_);
    macros_ = MakeRef<CQdMacroCollection>();
    std::string folder;
    macros_->Initialize(project_->DataStores()->Item(64), folder, Variant(app_));
    engine_ = MakeRef<CQdSQLEngine>();
    // The engine receives the collection as a plain Object and calls it when a condition value is
    // a macro.
    engine_->Initialize(project_->DataStores(), project_->Fields(), 3, Ref<Object>(macros_));
    // The FROM clause covers fields 1 to 4, which all come from tblDts.
    from_ = engine_->GetFrom(Variant(SafeArray::FromVector({Variant(1), Variant(2), Variant(3), Variant(4)})));
  }

  // A query definition of one condition row.
  static Ref<ado::Recordset> OneCondition(int32_t field, const std::string& op, const std::string& value) {
    auto rs = MakeRef<ado::Recordset>();
    for (const char* name : {"nRow", "nLevel", "nChild", "nParent", "nBrother", "nDtsFieldID", "nValueType"})
      rs->AppendField(name, ado::adInteger);
    for (const char* name : {"tName", "tTest", "tValue", "tAndOr"}) rs->AppendField(name, ado::adVarWChar, 255);
    // The recordset must be opened before AddNew. Update commits the single row.
    rs->Open(Variant(), Variant());
    rs->AddNew();
    auto set = [&](const char* column, const Variant& v) { rs->SetValue(rs->FieldIndex(Variant(column)), v); };
    // The hierarchy and value-type columns are zero, so the row is a lone top-level condition.
    for (const char* zero : {"nLevel", "nChild", "nParent", "nBrother", "nValueType"}) set(zero, Variant(0));
    set("nRow", Variant(1));
    set("nDtsFieldID", Variant(field));
    set("tName", Variant(""));
    set("tTest", Variant(op));
    set("tValue", Variant(value));
    set("tAndOr", Variant(""));
    rs->Update();
    return rs;
  }

  std::vector<std::string> Rows(const std::string& where) {
    // ORDER BY 1 makes the ID list comparable to the expected vectors.
    return QuerySql(data_ / "dat.db", "SELECT [tblDts].[nID] FROM " + from_ + " WHERE " + where + " ORDER BY 1");
  }

  Ref<CQdProject> project_;
  Ref<CQdApplication> app_;
  Ref<CQdMacroCollection> macros_;
  Ref<CQdSQLEngine> engine_;
  std::string from_;
};

TEST_F(WhereWithMacros, RewritingMacrosGiveRunnableWhereClauses) {
  struct Case {
    int32_t field;
    const char* op;
    const char* value;
    std::vector<std::string> rows;
  };
  // Levels A and B become prefixes matching A1 and B. The company list matches rows 1 and 2. Only
  // row 2 has a NULL title. SessionOpt keeps all three rows, so its condition filters nothing.
  const Case cases[] = {
      {2, "Like", "<MyOrgLevel>", {"1", "2"}},
      {3, "=", "<companies>", {"1", "2"}},
      {4, "=", "<IsNull>", {"2"}},
      {4, "=", "<SessionOpt>", {"1", "2", "3"}},
  };
  for (const Case& c : cases) {
    std::string where = engine_->GetWhere(Variant(OneCondition(c.field, c.op, c.value)), Variant(0));
    SCOPED_TRACE(std::string(c.value) + " -> " + where);
    EXPECT_FALSE(where.empty());
    EXPECT_EQ(Rows(where), c.rows);
  }
}

TEST_F(WhereWithMacros, OrgLevelMacroGivesTheListOfAlternatives) {
  std::string where = engine_->GetWhere(Variant(OneCondition(2, "Like", "<MyOrgLevel>")), Variant(0));
  // Each org level becomes its own Like with a trailing %, and the alternatives are joined by OR.
  EXPECT_NE(where.find("([tblDts].[Org] Like 'A%' OR [tblDts].[Org] Like 'B%')"), std::string::npos) << where;
}

// An unknown script function is logged once by the macro, and the clause still forms, comparing
// against the empty literal ''.
TEST_F(WhereWithMacros, FailingMacroIsReportedOnceAndYieldsAnEmptyValue) {
  os::ClearCapturedApplicationEvents();
  std::string where = engine_->GetWhere(Variant(OneCondition(4, "=", "<Broken>")), Variant(0));
  EXPECT_EQ(EventsWith("CQdMacro.Expand, Line#").size(), 1u);
  EXPECT_NE(where.find("''"), std::string::npos) << where;
}

}  // namespace
}  // namespace qd::testing
