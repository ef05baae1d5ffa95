/*
 * Builds, for each engine test, a fixed collection of five data stores and an empty field
 * collection, then lets a test add fields from compact specs and initialise a new engine over both
 * collections. SetUp points the configuration reader at a file that no test writes and sets the
 * Jet link override to empty text; TearDown resets both, so one test's settings do not carry into
 * the next. Tests add their fields before calling NewEngine. Alias and Logged read results back
 * from the engine and from the captured log.
 */
#pragma once
// A small project built in code: stores 32 (SQL Server S1/Dat, the executer),
// 16 (S1/Users), 64 (S1/Def), 7 (server S2/Other) and 5 (Jet db.mdb), and
// fields added per test. The application log is captured.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "host/data_store.h"
#include "host/field.h"
#include "platform/automation/safe_array.h"
#include "qdsql10/engine/sql_engine.h"
#include "qdsql10/sql/config_reader.h"
#include "qdsql10/sql/query_engine_module.h"
#include "tests/support/common_fixture.h"

namespace qd::testing {

// Packs field IDs into a safe-array Variant, the list form the clause builders take. An empty list
// gives an empty array, which the tests treat as distinct from an empty Variant.
inline Variant Ids(std::initializer_list<int32_t> ids) {
  std::vector<Variant> items(ids.begin(), ids.end());
  return Variant(SafeArray::FromVector(std::move(items)));
}

// The defaults describe a field in store 32 with relation 0, data type 10, no link and no values
// table. Designated initialisers override only what a test needs.
struct FieldSpec {
  int32_t id;
  std::string table;
  std::string column;
  int32_t tableDS = 32;
  int32_t relation = 0;
  std::string link;
  int32_t dataType = 10;
  std::string valueTable;
  int32_t valueDS = 0;
  int32_t linkFieldID = 0;
};

class EngineFixture : public CommonFixture {
 protected:
  void SetUp() override {
    CommonFixture::SetUp();
    basConfigReader::ResetConfigReaderForTesting((root_ / "absent.qd.config").string());
    // Sets the override to empty text; TearDown passes nullopt to drop the override altogether.
    basQueryEngine::SetJetLinkByDSForTesting(std::string());
    stores_ = MakeRef<CQdDataStoreCollection>();
    stores_->Add(MakeRef<CQdDataStore>(32, 2, "S1", "Dat"));
    stores_->Add(MakeRef<CQdDataStore>(16, 2, "S1", "Users"));
    // The server is written "s1" here but "S1" for stores 32 and 16, yet the tests reach store 64
    // as [Def].. rather than by a four-part name, so the server comparison ignores case.
    stores_->Add(MakeRef<CQdDataStore>(64, 2, "s1", "Def"));
    stores_->Add(MakeRef<CQdDataStore>(7, 2, "S2", "Other"));
    stores_->Add(MakeRef<CQdDataStore>(5, 1, "", "db.mdb"));
    fields_ = MakeRef<CQdFieldCollection>();
  }
  void TearDown() override {
    basQueryEngine::SetJetLinkByDSForTesting(std::nullopt);
    basConfigReader::ResetConfigReaderForTesting();
    CommonFixture::TearDown();
  }

  Ref<CQdField> AddField(const FieldSpec& s) {
    auto f = MakeRef<CQdField>();
    f->ID = s.id;
    f->TableName = s.table;
    f->FieldName = s.column;
    f->TableDSType = s.tableDS;
    f->RelationShipType = s.relation;
    f->LinkDefinition = s.link;
    f->FieldDataType = s.dataType;
    f->FieldValueTable = s.valueTable;
    f->ValueTableDSType = s.valueDS;
    // A field counts as a choice field exactly when it names a values table.
    f->IsChoiceField = !s.valueTable.empty();
    f->LinkFieldID = s.linkFieldID;
    // The log texts and the %4 alias placeholder in the tests rely on this "Caption<id>" form.
    f->Caption = "Caption" + std::to_string(s.id);
    fields_->Add(f);
    return f;
  }

  // The provider defaults to 2; the PostgreSQL tests pass 4.
  Ref<CQdSQLEngine> NewEngine(int32_t provider = 2) {
    auto engine = MakeRef<CQdSQLEngine>();
    engine->Initialize(stores_, fields_, provider);
    return engine;
  }

  // Tests call this after GetFrom, which assigns the aliases it reads.
  std::string Alias(CQdSQLEngine& engine, int32_t id) { return engine.Fields()->Item(id)->SqlTableAlias; }

  // True when any event captured so far in the test contains the text anywhere.
  bool Logged(const std::string& text) {
    auto events = Events();
    return std::any_of(events.begin(), events.end(),
                       [&](const os::CapturedEvent& e) { return e.text.find(text) != std::string::npos; });
  }

  Ref<CQdDataStoreCollection> stores_;
  Ref<CQdFieldCollection> fields_;
};

}  // namespace qd::testing
