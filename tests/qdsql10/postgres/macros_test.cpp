// Macros in condition rows give the same rows on PostgreSQL as on SQLite: the
// date a macro returns is written as PostgreSQL's typed literal, a macro that
// rewrites the condition is written in PostgreSQL's identifiers.
#include "host/utilities.h"
#include "platform/automation/ole_date.h"
#include "platform/automation/safe_array.h"
#include "postgres_fixture.h"
#include "qdsql10/macros/macro_collection.h"
#include "tests/support/sqlite_file.h"

namespace qd::testing {
namespace {

class PostgresMacrosTest : public PostgresFixture {
 protected:
  // The clock is fixed so <Today> and <This Month> resolve to the same values for the PostgreSQL
  // and the SQLite run of a case.
  void SetUp() override {
    PostgresFixture::SetUp();
    // 2024-02-15 12:00.
    SetClockForTesting([] { return 45337.5; });
    const std::string def = (root_ / "macros.db").string();
    // The macro rows live in a SQLite definitions file of their own, shared by both projects'
    // engines.
    RunSql(def,
           "CREATE TABLE tblMacros (tName TEXT, tFunctionName TEXT, nType INTEGER, nUsageType INTEGER,"
           " tValuesSource TEXT);"
           "INSERT INTO tblMacros (tName, tFunctionName, nType) VALUES ('<Today>', 'GetMacroToday', 1),"
           " ('<This Month>', 'GetMacroThisMonth', 1), ('<IsNull>', 'GetMacroIsNull', 1);");
    // One collection serves every engine the test builds, initialized without an application
    // object.
    macros_ = MakeRef<CQdMacroCollection>();
    std::string folder;
    macros_->Initialize(MakeRef<CQdDataStore>(64, 3, "local", "Def", "Provider=SQLite;Data Source=" + def), folder,
                        Variant::Nothing());
  }
  void TearDown() override {
    // The clock hook is cleared so later tests see the real time again.
    SetClockForTesting({});
    PostgresFixture::TearDown();
  }

  // Builds FROM over record IDs 1 to 11 and WHERE from the conditions, runs the statement on the
  // project's executer connection, and returns the IDs comma-terminated, such as "4,"; provider 4
  // gets double-quoted names, any other bracketed ones.
  std::string IdsWithMacros(const Ref<CQdProject>& project, int32_t provider, const std::vector<Cond>& conditions) {
    auto engine = MakeRef<CQdSQLEngine>();
    engine->Initialize(project->DataStores(), project->Fields(), provider, Ref<Object>(macros_));
    std::vector<Variant> all;
    for (int32_t id = 1; id <= 11; ++id) all.emplace_back(id);
    std::string from = engine->GetFrom(Variant(SafeArray::FromVector(all)));
    std::string where = engine->GetWhere(Variant(QueryDefinition(conditions)), Variant(0));
    std::string id = provider == 4 ? "\"tblDts\".\"nID\"" : "[tblDts].[nID]";
    // lastSql_ keeps the statement only for failure messages.
    lastSql_ = "SELECT " + id + " FROM " + from + " WHERE " + where + " ORDER BY 1";
    Ref<ado::Recordset> rs = project->Executer()->GetConnection(1)->Execute(lastSql_);
    std::string ids;
    for (; rs && !rs->Eof(); rs->MoveNext()) ids += ToText(rs->Value(0)) + ",";
    return ids;
  }

  Ref<CQdMacroCollection> macros_;
};

TEST_F(PostgresMacrosTest, MacroValuesSelectTheRowsSqliteSelects) {
  QD_REQUIRE_POSTGRES(server);
  struct Case {
    std::vector<Cond> rows;
    const char* ids;
  };
  const Case cases[] = {
      {{{3, "<", "<Today>"}}, "1,2,5,7,8,"},
      {{{3, ">=", "<This Month>"}}, "2,3,6,8,"},
      {{{10, ">=", "<Today>"}}, "3,6,"},
      {{{3, "=", "<IsNull>"}}, "4,"},
  };
  for (const Case& c : cases) {
    std::string pg = IdsWithMacros(pg_, 4, c.rows);
    // Copied because the SQLite call on the next line overwrites lastSql_.
    std::string pgSql = lastSql_;
    // A case passes only when PostgreSQL matches both the SQLite project and the fixed ID list.
    EXPECT_EQ(pg, IdsWithMacros(lite_, 3, c.rows)) << c.rows[0].value << "\n" << pgSql;
    EXPECT_EQ(pg, c.ids) << c.rows[0].value << "\n" << pgSql;
  }
}

}  // namespace
}  // namespace qd::testing
