/*
 * Covers the host conversion helpers and CQdProject loading. Conversions and bracket helpers are
 * checked directly. Projects are JSON files written by WriteProject into root_ and loaded with
 * CQdProject::Load, which either builds fields and data stores or throws an AutomationError whose
 * description LoadError returns. SQLite stores opened through GetConnection back the choice
 * fields, and fields can also come from a definition table in a store instead of the JSON list.
 */
#include <fstream>

#include "host/project.h"
#include "host/utilities.h"
#include "tests/support/common_fixture.h"

namespace qd::testing {
namespace {

class HostTest : public CommonFixture {
 protected:
  std::string WriteProject(const std::string& json) {
    std::ofstream(root_ / "project.json") << json;
    return (root_ / "project.json").string();
  }
  // Returns the description of the error Load raised, or the text no error when the file loaded,
  // so each case is judged by message fragment.
  std::string LoadError(const std::string& json) {
    try {
      CQdProject::Load(WriteProject(json));
    } catch (const AutomationError& e) {
      return e.info().description;
    }
    return "no error";
  }
};

TEST_F(HostTest, ConversionsAndBrackets) {
  EXPECT_EQ(ToText(Variant::Null()), "");
  EXPECT_EQ(ToText(Variant(12)), "12");
  EXPECT_EQ(ToLong(Variant("12")), 12);
  // Text with trailing letters is not read as a number at all and converts to 0, like an empty
  // value.
  EXPECT_EQ(ToLong(Variant("12abc")), 0);
  EXPECT_EQ(ToLong(Variant()), 0);
  EXPECT_EQ(Bracket("T"), "[T]");
  // Bracket leaves an already bracketed name alone, and Unbracket strips only when both brackets
  // are present.
  EXPECT_EQ(Bracket("[T]"), "[T]");
  EXPECT_EQ(Unbracket("[T]"), "T");
  EXPECT_EQ(Unbracket("T]"), "T]");
}

TEST_F(HostTest, ProjectWithSqliteStoreAndChoices) {
  std::string path = WriteProject(R"({
    "Name": "Demo", "ID": 7, "Executer": 32,
    "DataStores": [{"DSType": 32, "ProviderType": 2, "ConnectionString": "Provider=SQLite;Data Source=data.db"}],
    "Fields": [
      {"ID": 1, "FieldName": "nID", "TableName": "tblDts", "TableDSType": 32, "RelationShipType": -1},
      {"ID": 2, "FieldName": "nStatus", "TableName": "tblDts", "TableDSType": 32, "FieldDataType": 103,
       "IsChoiceField": true, "FieldValueTable": "tblStatus", "ValueTableDSType": 32}
    ]})");
  Ref<CQdProject> project = CQdProject::Load(path);
  EXPECT_EQ(project->ProjectName(), "Demo");
  EXPECT_EQ(project->Fields()->Count(), 2);
  // Executer picks the data store whose DSType equals the project's Executer value, 32 here; a
  // value with no such store fails to load, as a case below shows.
  Ref<CQdDataStore> store = project->Executer();
  auto connection = store->GetConnection(1);
  connection->Execute("CREATE TABLE tblStatus (nID INTEGER, tName TEXT, nChoiceID INTEGER)");
  connection->Execute("INSERT INTO tblStatus VALUES (4, 'Open', 1), (9, 'O''Closed', 2)");
  // Opening the connection created data.db in root_ from the relative Data Source.
  EXPECT_TRUE(std::filesystem::exists(root_ / "data.db"));

  Ref<CQdField> status = project->Fields()->Item(2);
  // The choice values are read from tblStatus in the store handed over here.
  status->ValuesDataStore(store);
  // FindChoiceID ignores case and returns the row's nID, while LookupChoiceID returns its
  // nChoiceID: O'Closed has nID 9 but choice ID 2.
  EXPECT_EQ(status->ChoiceValues()->FindChoiceID("open"), 4);
  EXPECT_EQ(status->ChoiceValues()->FindChoiceID("Open", 1), kNoChoiceID);
  EXPECT_EQ(status->ChoiceValues()->GetNameFromID(9), "O'Closed");
  EXPECT_EQ(status->LookupChoiceID("O'Closed", *connection), 2);
  // A name containing quotes is matched as plain text and finds no row.
  EXPECT_EQ(status->LookupChoiceID("x' OR '1'='1", *connection), kNoChoiceID);
  // The search ignores case and starts after the ID given, so from 0 it finds 2, and from 2 it
  // finds nothing and returns 0.
  EXPECT_EQ(project->Fields()->FindNextFieldIDByName("NSTATUS", 0), 2);
  EXPECT_EQ(project->Fields()->FindNextFieldIDByName("nStatus", 2), 0);
  store->CloseConnection();
}

TEST_F(HostTest, MalformedProjectsNameFileEntryAndFault) {
  const std::string stores = R"("DataStores": [{"DSType": 32}], "Executer": 32)";
  struct Case {
    std::string json;
    std::string expected;
  };
  for (const Case& c : std::vector<Case>{
           {"{", "not valid JSON"},
           // found by fuzzing: a number beyond double's range ended the program
           {R"({"ID": 1e999})", "not valid JSON: number overflow"},
           {"{" + stores + R"(, "Fields": [{"ID": "x"}]})", "entry Fields[0].ID: expected a whole number"},
           {"{" + stores + R"(, "Fields": [{"ID": 1, "Tablename": "t"}]})",
            "entry Fields[0]: unknown member \"Tablename\""},
           {"{" + stores + R"(, "Fields": [{"FieldName": "a"}]})", "entry Fields[0]: the member \"ID\" is missing"},
           {"{" + stores + R"(, "Fields": [{"ID": 1}, {"ID": 1}]})", "entry Fields[1]: field ID 1 appears twice"},
           {R"({"DataStores": [{"DSType": 32}], "Executer": 16, "Fields": []})", "entry Executer: no data store"},
           {"{" + stores + "}", "give either \"Fields\" or \"FieldsTable\""},
       }) {
    // Every message names the file as well as the fault, and entry paths such as Fields[1] locate
    // the bad element by index.
    std::string message = LoadError(c.json);
    EXPECT_NE(message.find("project.json"), std::string::npos) << message;
    EXPECT_NE(message.find(c.expected), std::string::npos) << message;
  }
  // A missing file throws as well.
  EXPECT_THROW(CQdProject::Load((root_ / "none.json").string()), AutomationError);
}

TEST_F(HostTest, FieldsFromDefinitionTable) {
  {
    auto store = MakeRef<CQdDataStore>(64, 2, "", "", "Provider=SQLite;Data Source=" + (root_ / "def.db").string());
    auto c = store->GetConnection(1);
    c->Execute(
        "CREATE TABLE tblFields (ID INTEGER, FieldName TEXT, TableName TEXT, TableDSType INTEGER, "
        "RelationShipType INTEGER, IsChoiceField INTEGER)");
    c->Execute("INSERT INTO tblFields VALUES (1, 'nID', 'tblDts', 32, -1, 0), (2, 'nStatus', 'tblDts', 32, 0, 1)");
    store->CloseConnection();
  }
  // FieldsTable takes the place of the Fields list: fields are read from tblFields in the Executer
  // store, and IsChoiceField 1 becomes true.
  Ref<CQdProject> project = CQdProject::Load(WriteProject(R"({"Executer": 64, "FieldsTable": "tblFields",
      "DataStores": [{"DSType": 64, "ConnectionString": "Provider=SQLite;Data Source=def.db"}]})"));
  ASSERT_EQ(project->Fields()->Count(), 2);
  EXPECT_EQ(project->Fields()->Item(1)->RelationShipType, -1);
  EXPECT_TRUE(project->Fields()->Item(2)->IsChoiceField);
  project->Executer()->CloseConnection();
}

}  // namespace
}  // namespace qd::testing
