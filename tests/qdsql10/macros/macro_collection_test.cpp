/*
 * Tests how a macro collection is set up and how it expands macros. Each test registers rows in
 * tblMacros through the fixture, optionally writes or damages files in the macro folder, and then
 * calls Initialize, which resolves the folder, writes the two embedded .bas files if they are
 * missing and loads the table. Expand then runs the named script function with a dictionary of
 * arguments. Errors are checked through the captured application log. Two outcomes are checked for
 * failures: a script that fails at expand time yields an empty value, while a file that cannot be
 * read or parsed makes Initialize throw.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <functional>

#include "base/text_compare.h"
#include "host/components/dynamic_macro_provider.h"
#include "qdsql10/macros/embedded_scripts.h"
#include "tests/qdsql10/macros/macro_fixture.h"

namespace qd::testing {
namespace {

using Collection = MacroFixture;

// Builds the argument dictionary for Expand: key 2 goes to the script's second parameter (the
// record ID, as CustomMacroFileAddsANewMacro shows with 7 giving 42) and key 3 carries the
// condition object, which a macro may rewrite.
Variant ConditionArgs(Ref<CQdExpression> condition) {
  auto dict = MakeRef<scripting::Dictionary>();
  dict->Add(Variant(2), Variant(0));
  dict->Add(Variant(3), Variant(condition));
  return Variant(dict);
}

// With server C:\Data and database Sales02.def, the folder comes out as C:\Data\Sales. Both files
// hold exactly the embedded text, and <Today> follows the clock that the fixture fixes.
TEST_F(Collection, JetDefinitionStoreGivesTheFolderAndBothFilesAreWrittenAndLoaded) {
  AddMacro("<Today>", "GetMacroToday");
  auto macros = Initialized();
  EXPECT_EQ(folder_, "C:\\Data\\Sales");
  EXPECT_EQ(Read(MacroFolder() / "Macro76.bas"), std::string(EmbeddedMacroText(kMacroLibraryResource)));
  EXPECT_EQ(Read(MacroFolder() / "CustomMacro.bas"), std::string(EmbeddedMacroText(kCustomMacroResource)));
  EXPECT_NE(Read(MacroFolder() / "CustomMacro.bas").find("' Add your custom macros to this file"), std::string::npos);
  EXPECT_EQ(ToText(macros->Expand("<Today>", Variant::Nothing())), "2024/3/7");
}

TEST_F(Collection, ApplicationMacroFolderWinsOverTheDefinitionStore) {
  AddMacro("<Today>", "GetMacroToday");
  auto app = MakeRef<CQdApplication>();
  app->MacroFolder = "C:\\Elsewhere\\Macros";
  auto macros = Initialized(Variant(app));
  EXPECT_EQ(folder_, "C:\\Elsewhere\\Macros");
  EXPECT_TRUE(std::filesystem::exists(root_ / "drive_c" / "Elsewhere" / "Macros" / "Macro76.bas"));
  EXPECT_FALSE(std::filesystem::exists(MacroFolder()));
}

TEST_F(Collection, SqlServerDefinitionStoreUsesTheServerLocation) {
  auto app = MakeRef<CQdApplication>();
  app->ServerLocation = "C:\\Server";
  auto def = MakeRef<CQdDataStore>(64, 2, "S1", "Sales02_def", "");
  // The server location replaces the store's own folder. Only one log line is written for the DEF
  // path lookup.
  EXPECT_EQ(MakeRef<CQdMacroCollection>()->GetDefaultMacroFolder(*def, Variant(app)), "C:\\Server\\Sales");
  EXPECT_EQ(EventsWith("Getting the Macro project path from the DEF datastore.").size(), 1u);
  // Without an application nothing applies: no folder.
  EXPECT_EQ(MakeRef<CQdMacroCollection>()->GetDefaultMacroFolder(*def, Variant::Nothing()), "");
}

// A Macro76.bas that already exists is kept and used as it is. CustomMacro.bas is still written
// because it is absent.
TEST_F(Collection, ExistingFilesAreNeverOverwritten) {
  AddMacro("<Today>", "GetMacroToday");
  std::filesystem::create_directories(MacroFolder());
  std::ofstream(MacroFolder() / "Macro76.bas")
      << "Function GetMacroToday(a, b, c, d)\r\n  GetMacroToday = \"edited\"\r\nEnd Function\r\n";
  auto macros = Initialized();
  EXPECT_EQ(ToText(macros->Expand("<Today>", Variant::Nothing())), "edited");
  EXPECT_NE(Read(MacroFolder() / "Macro76.bas").find("edited"), std::string::npos);
  EXPECT_TRUE(std::filesystem::exists(MacroFolder() / "CustomMacro.bas"));
}

// Functions in CustomMacro.bas are loaded alongside the library. With record ID 7, 6 * 7 gives 42.
TEST_F(Collection, CustomMacroFileAddsANewMacro) {
  AddMacro("<Answer>", "GetMacroAnswer");
  AddMacro("<Today>", "GetMacroToday");
  std::filesystem::create_directories(MacroFolder());
  std::ofstream(MacroFolder() / "CustomMacro.bas")
      << "Public Function GetMacroAnswer(oBrinmorApplication, lngDtsRecordID, oExpression, recRevisionHistory)\r\n"
         "  GetMacroAnswer = 6 * lngDtsRecordID\r\nEnd Function\r\n";
  auto macros = Initialized();
  auto dict = MakeRef<scripting::Dictionary>();
  dict->Add(Variant(2), Variant(7));
  EXPECT_EQ(ToText(macros->Expand("<Answer>", Variant(dict))), "42");
  EXPECT_EQ(ToText(macros->Expand("<Today>", Variant::Nothing())), "2024/3/7");  // built-ins still there
}

// A table without nType gets the column added. Known function names are typed 1 to 4, the old
// '<User is in group>' row is renamed, and unknown functions stay NULL, which MacroType reads as
// 0.
TEST_F(Collection, MissingTypeColumnIsAddedAndFilledOnce) {
  RunSql(DefFile(),
         "DROP TABLE tblMacros; CREATE TABLE tblMacros (tName TEXT, tFunctionName TEXT);"
         "INSERT INTO tblMacros VALUES ('<Today>', 'GetMacroToday'), ('<Me>', 'GetMacroUser'),"
         "('<Owner>', 'GetMacroOwner'), ('<User is in group>', 'Old'), ('<Other>', 'GetMacroIssueNumber');");
  auto first = Initialized();
  EXPECT_EQ(
      QuerySql(DefFile(), "SELECT tName || '=' || tFunctionName || ':' || IFNULL(nType, 'NULL') FROM tblMacros"),
      (std::vector<std::string>{"<Today>=GetMacroToday:1", "<Me>=GetMacroUser:2", "<Owner>=GetMacroOwner:3",
                                "<User is in group>=GetMacroIsUserInGroup:4", "<Other>=GetMacroIssueNumber:NULL"}));
  EXPECT_EQ(first->Item("<Owner>")->MacroType(), 3);
  EXPECT_EQ(first->Item("<Other>")->MacroType(), 0);
  // The fill happens only when the column is missing, so 9 survives a second Initialize.
  RunSql(DefFile(), "UPDATE tblMacros SET nType = 9");
  auto second = Initialized();
  EXPECT_EQ(QuerySql(DefFile(), "SELECT DISTINCT nType FROM tblMacros"), (std::vector<std::string>{"9"}));
}

// Lookups ignore case, and of duplicate names only the first row is kept. That leaves 2 entries
// from 3 rows, with the first row's usage type and values source.
TEST_F(Collection, NamesIgnoreCaseAndTheFirstRowWins) {
  RunSql(DefFile(),
         "INSERT INTO tblMacros VALUES ('<Today>', 'GetMacroToday', 1, 5, 'src'),"
         "('<TODAY>', 'GetMacroThisYear', 1, 0, ''), ('<Year>', 'GetMacroThisYear', 1, NULL, NULL);");
  auto macros = Initialized();
  EXPECT_EQ(macros->Count(), 2);
  ASSERT_TRUE(macros->Exists("<today>"));
  Ref<CQdMacro> m = macros->Item("<tOdAy>");
  ASSERT_TRUE(m);
  EXPECT_EQ(m->Name(), "<Today>");
  EXPECT_EQ(m->FunctionName(), "GetMacroToday");
  EXPECT_EQ(m->UsageType(), 5);
  EXPECT_EQ(m->ValuesSource(), "src");
  EXPECT_FALSE(macros->Item("<Nope>"));
  EXPECT_FALSE(macros->Exists("<Nope>"));
  // An unknown name expands to an empty value rather than throwing.
  EXPECT_TRUE(macros->Expand("<Nope>", Variant::Nothing()).IsEmpty());
}

TEST_F(Collection, ScriptErrorGivesEmptyAndOneReportWithLineAndColumn) {
  AddMacro("<Broken>", "GetMacroBroken");
  std::filesystem::create_directories(MacroFolder());
  std::ofstream(MacroFolder() / "CustomMacro.bas") << "Public Function GetMacroBroken(a, b, c, d)\r\n  Dim x\r\n  x = "
                                                      "1 / 0\r\n  GetMacroBroken = \"never\"\r\nEnd Function\r\n";
  auto macros = Initialized();
  // Cleared after Initialize so that only events raised by Expand are counted.
  os::ClearCapturedApplicationEvents();
  auto condition = MakeRef<CQdExpression>();
  EXPECT_TRUE(macros->Expand("<Broken>", ConditionArgs(condition)).IsEmpty());
  auto reports = EventsWith("CQdMacro.Expand, Line#");
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_NE(reports[0].find("Function: GetMacroBroken"), std::string::npos) << reports[0];
  EXPECT_NE(reports[0].find(", Line:3,"), std::string::npos) << reports[0];
  EXPECT_NE(reports[0].find("Script:: Column:"), std::string::npos) << reports[0];
  EXPECT_NE(reports[0].find("Division by zero"), std::string::npos) << reports[0];
  EXPECT_TRUE(EventsWith("CQdMacroCollection.Expand").empty());
}

// A parse error in a .bas file makes Initialize throw AutomationError and write one log line.
TEST_F(Collection, SyntaxErrorInAScriptFileFailsInitialize) {
  std::filesystem::create_directories(MacroFolder());
  std::ofstream(MacroFolder() / "CustomMacro.bas") << "Function Broken(\r\n";
  auto macros = MakeRef<CQdMacroCollection>();
  std::string folder;
  EXPECT_THROW(macros->Initialize(DefStore(), folder, Variant::Nothing()), AutomationError);
  EXPECT_EQ(EventsWith("CQdMacroCollection.Initialize, Line#").size(), 1u);
}

TEST_F(Collection, MacroFilesThatAreNotReadFailInitialize) {
  // A FIFO (whose open would block), a link to a device that never ends, a file over 4 MiB.
  std::filesystem::create_directories(MacroFolder());
  const auto custom = MacroFolder() / "CustomMacro.bas";
  const std::function<void()> makers[] = {
      [&] { ASSERT_EQ(mkfifo(custom.c_str(), 0600), 0); },
      [&] { std::filesystem::create_symlink("/dev/zero", custom); },
      [&] {
        std::ofstream(custom) << "' comment\r\n";
        // (4u << 20) + 1 is 4194305 bytes, one byte past 4 MiB.
        std::filesystem::resize_file(custom, (4u << 20) + 1);
      },
  };
  // The log is not cleared between passes, so each failing Initialize must raise the count by
  // exactly one.
  size_t events = 0;
  for (const auto& make : makers) {
    // Cleared first so that each maker starts from no file. mkfifo and create_symlink would fail
    // on an existing path.
    std::filesystem::remove(custom);
    make();
    auto macros = MakeRef<CQdMacroCollection>();
    std::string folder;
    EXPECT_THROW(macros->Initialize(DefStore(), folder, Variant::Nothing()), AutomationError) << custom;
    EXPECT_EQ(EventsWith("CQdMacroCollection.Initialize, Line#").size(), ++events);
  }
}

// GetMacroIsNull returns no value but rewrites the condition's operator and FieldID, which is how
// the WHERE builder gets an Is Null test.
TEST_F(Collection, MacroThatRewritesItsConditionReturnsEmptyButChangesTheCondition) {
  AddMacro("<Empty>", "GetMacroIsNull");
  auto macros = Initialized();
  auto condition = MakeRef<CQdExpression>();
  condition->FieldName = "[tblDts].[tTitle]";
  condition->Operator = "=";
  EXPECT_TRUE(macros->Expand("<Empty>", ConditionArgs(condition)).IsEmpty());
  EXPECT_EQ(condition->ModifiedOperator, " Is Null ");
  EXPECT_EQ(condition->FieldID, -19740203);
}

// A host source of dynamic macros: one macro "<Dyn>" whose Expand doubles the record ID.
class DynamicSource : public Object {
 public:
  // The class description is built once, as a function-local static, and shared by every instance.
  // Item returns the source itself, so one object serves as both collection and macro.
  const ClassInfo* Class() const override {
    static const ClassInfo info =
        ClassBuilder<DynamicSource>("DynamicSource")
            .Method("Exists", [](DynamicSource&, Args a) { return EqualsNoCase(ToText(a[0]), "<dyn>"); }, {1, 1})
            .Get("Item", [](DynamicSource& s, Args) { return Variant(&s); }, {1, 1})
            .Get("Name", [](DynamicSource&) { return std::string("<Dyn>"); })
            .Get("FunctionName", [](DynamicSource&) { return std::string("Dynamic"); })
            .Get("MacroType", [](DynamicSource&) { return 2; })
            .Get("UsageType", [](DynamicSource&) { return 0; })
            .Get("ValuesSource", [](DynamicSource&) { return std::string(); })
            .Method("Expand", [](DynamicSource&, Args a) { return a[0].ToLong() * 2; }, {3, 3})
            .Build();
    return &info;
  }
};

// The provider is consulted before the table row for <Dyn>, whose FunctionName becomes "Dynamic".
// Only table rows are counted.
TEST_F(Collection, DynamicProviderIsAskedFirstAndIsNotCounted) {
  AddMacro("<Dyn>", "GetMacroToday");
  CQdDynamicMacroProvider::PlugInSource([](const Variant&) { return Ref<Object>(new DynamicSource); });
  auto macros = Initialized();
  // Unplugged right after Initialize, yet Expand still works, so the collection keeps the source
  // it obtained then. With 21 doubled, the result is 42.
  CQdDynamicMacroProvider::PlugInSource({});
  EXPECT_EQ(macros->Count(), 1);
  EXPECT_TRUE(macros->Exists("<DYN>"));
  auto dict = MakeRef<scripting::Dictionary>();
  dict->Add(Variant(2), Variant(21));
  EXPECT_EQ(ToText(macros->Expand("<dyn>", Variant(dict))), "42");
  EXPECT_EQ(macros->Item("<Dyn>")->FunctionName(), "Dynamic");
}

}  // namespace
}  // namespace qd::testing
