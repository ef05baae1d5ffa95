// FROM, SELECT and ORDER BY for a project of 500 fields over 40 tables, 60
// fields selected through 30 joins, against sqlite3_prepare_v2 of the
// statement produced. The counter "ratio" is build time / prepare time.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include <filesystem>
#include <fstream>

#include "common/event_logger.h"
#include "host/data_store.h"
#include "host/field.h"
#include "platform/automation/safe_array.h"
#include "platform/os/prefix.h"
#include "qdsql10/engine/order_by_expression.h"
#include "qdsql10/engine/sql_engine.h"
#include "qdsql10/sql/query_engine_module.h"
#include "qdsql10/sql/sql_statement.h"

namespace {

using namespace qd;

// Inputs to one SQL build: the store and field collections the engine is initialized with, the
// field ids to join and show, the sort expressions, and DDL that creates matching tables in
// SQLite.
struct Project {
  Ref<CQdDataStoreCollection> stores = MakeRef<CQdDataStoreCollection>();
  Ref<CQdFieldCollection> fields = MakeRef<CQdFieldCollection>();
  Variant all, shown, sorts;
  std::string schema;
};

Project MakeProject() {
  Project p;
  // The fields below all carry TableDSType 32, the first argument of this first store.
  p.stores->Add(MakeRef<CQdDataStore>(32, 2, "S1", "Dat"));
  p.stores->Add(MakeRef<CQdDataStore>(64, 2, "S1", "Def"));
  std::vector<std::vector<std::string>> columns(40);
  // Ids go round the 40 tables: id 1 to tblDts, id 2 to tblT1, and id 41 back to tblDts. tblDts
  // gets relationship -1 and the others 0, and every seventh id gets data type 8 instead of 10.
  for (int32_t id = 1; id <= 500; ++id) {
    auto f = MakeRef<CQdField>();
    int table = (id - 1) % 40;
    f->ID = id;
    f->TableName = table == 0 ? "tblDts" : "tblT" + std::to_string(table);
    f->FieldName = "c" + std::to_string(id);
    f->TableDSType = 32;
    f->RelationShipType = table == 0 ? -1 : 0;
    f->LinkDefinition = "nRef" + std::to_string(table) + ";nID";
    f->FieldDataType = id % 7 == 0 ? 8 : 10;
    columns[table].push_back(f->FieldName);
    p.fields->Add(f);
  }
  for (int t = 0; t < 40; ++t) {
    std::string name = t == 0 ? "tblDts" : "tblT" + std::to_string(t);
    // Every table gets nID and nRef1 to nRef39, then its own fields as TEXT columns.
    p.schema += "CREATE TABLE " + name + " (nID INTEGER";
    for (int r = 1; r < 40; ++r) p.schema += ", nRef" + std::to_string(r) + " INTEGER";
    for (const auto& c : columns[t]) p.schema += ", " + c + " TEXT";
    p.schema += ");";
  }
  // 60 fields over the main table and 30 joined tables.
  std::vector<Variant> shown;
  // i from 0 to 30 gives ids 1 to 31, which are tblDts and tblT1 to tblT30. i from 31 to 59 gives
  // ids 41 to 69 in the same tables again, so the 60 fields span 31 tables.
  for (int32_t i = 0; i < 60; ++i) shown.emplace_back(1 + (i % 31) + 40 * (i / 31));
  p.all = Variant(SafeArray::FromVector(shown));
  // The same array feeds both FROM and SELECT.
  p.shown = p.all;
  std::vector<Variant> sorts;
  // Sorts on ids 2, 7 and 45, all among the shown fields; only 7 is given Descending.
  for (int32_t id : {2, 7, 45}) {
    auto e = MakeRef<CQdOrderByExpression>();
    e->SortingColumn = std::to_string(id);
    e->Criteria = id == 7 ? "Descending" : "";
    sorts.emplace_back(e);
  }
  p.sorts = Variant(SafeArray::FromVector(sorts));
  return p;
}

// Each call builds a fresh statement: FROM from every id, SELECT from the shown ones and ORDER BY
// from the sorts, then the text.
std::string Build(CQdSQLEngine& engine, const Project& p) {
  CQdSQLStatement s;
  s.FromClause(engine.GetFrom(p.all));
  s.SelectClause(engine.GetSelect(p.shown));
  s.OrderByClause(engine.GetOrderBy(p.sorts));
  return s.BuildSQL();
}

void BM_BuildVsPrepare(benchmark::State& state) {
  // Only caller level 1 passes the mask, as a production registry sets it.
  auto root = std::filesystem::temp_directory_path() / ("qd-bench-" + std::to_string(::getpid()));
  std::filesystem::create_directories(root / "drive_c");
  std::ofstream(root / "system.reg") << "REGEDIT4\r\n\r\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\Halvorn]\r\n"
                                        "\"EventLogLevel\"=dword:00000001\r\n";
  // From here on the machine prefix is the temporary root holding the registry file written above,
  // and the event logger's thread state is reset after the prefix is set.
  os::ScopedMachinePrefix prefix(root);
  ResetEventLoggerThreadStateForTesting();
  basQueryEngine::SetJetLinkByDSForTesting(std::string());
  Project p = MakeProject();
  sqlite3* db = nullptr;
  // An in-memory database holding the project's tables, so that prepare runs against the schema
  // the build refers to.
  sqlite3_open(":memory:", &db);
  sqlite3_exec(db, p.schema.c_str(), nullptr, nullptr, nullptr);
  auto engine = MakeRef<CQdSQLEngine>();
  engine->Initialize(p.stores, p.fields, 0);
  // Built once, outside the loop, only to count its LEFT JOINs after the timing.
  std::string sql = Build(*engine, p);
  double buildTime = 0, prepareTime = 0;
  for (auto _ : state) {
    // Build and prepare are timed in turns within each pass, so both share any slow spell; the
    // ratio divides their sums.
    auto t0 = std::chrono::steady_clock::now();
    std::string text = Build(*engine, p);
    auto t1 = std::chrono::steady_clock::now();
    sqlite3_stmt* stmt = nullptr;
    int rc = sqlite3_prepare_v2(db, text.c_str(), -1, &stmt, nullptr);
    auto t2 = std::chrono::steady_clock::now();
    if (rc != SQLITE_OK) state.SkipWithError(sqlite3_errmsg(db));
    // sqlite3_finalize accepts a null statement, so this also runs after a failed prepare.
    sqlite3_finalize(stmt);
    buildTime += std::chrono::duration<double>(t1 - t0).count();
    prepareTime += std::chrono::duration<double>(t2 - t1).count();
  }
  state.counters["ratio"] = prepareTime > 0 ? buildTime / prepareTime : 0;
  size_t joins = 0;
  // Each search starts one past the last match, so every occurrence is counted once.
  for (size_t at = sql.find("LEFT JOIN"); at != std::string::npos; at = sql.find("LEFT JOIN", at + 1)) ++joins;
  state.counters["joins"] = static_cast<double>(joins);
  sqlite3_close(db);
  // The engine is released while the prefix still points at the root, and the root is removed
  // last.
  engine.reset();
  std::filesystem::remove_all(root);
}
BENCHMARK(BM_BuildVsPrepare)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
