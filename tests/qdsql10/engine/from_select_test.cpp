/*
 * Drives GetFrom and GetSelect over small field sets and checks the exact FROM and SELECT texts,
 * the table aliases assigned and the joined-table list. The cases cover link definitions turned
 * into join conditions, numbered instances of repeated tables, joined and suffixed values tables,
 * a change of main table, bracket quoting, failure before Initialize and the interface form of
 * Initialize. Each GetSelect call that expects text runs after a GetFrom on the same engine.
 */
#include "engine_fixture.h"

namespace qd::testing {
namespace {

// Field 2's link "nOwnerID;nID" becomes the ON condition, with the left column taken from the main
// table and the right one from the joined table. Store 16 is on the executer's server S1, so its
// table is written as [Users]..[tblUser].
constexpr const char* kExampleFrom =
    "[tblDts] LEFT JOIN [Users]..[tblUser] AS [tblUser] ON [tblDts].[nOwnerID] = [tblUser].[nID]";

class FromSelectTest : public EngineFixture {
 protected:
  // Field 1 is a main-table field (relation -1); field 2 is in tblUser of store 16, linked from
  // tblDts.nOwnerID to tblUser.nID.
  void AddExampleFields() {
    AddField({.id = 1, .table = "tblDts", .column = "nID", .relation = -1});
    AddField({.id = 2, .table = "tblUser", .column = "tName", .tableDS = 16, .link = "nOwnerID;nID"});
  }
};

TEST_F(FromSelectTest, WorkedExampleGivesFromAndSelectTexts) {
  AddExampleFields();
  auto engine = NewEngine();
  Ref<CQdJoinedTableCol> joins;
  // joins is filled as an out value; other cases omit it.
  EXPECT_EQ(engine->GetFrom(Ids({1, 2}), &joins), kExampleFrom);
  EXPECT_EQ(Alias(*engine, 1), "[tblDts]");
  EXPECT_EQ(Alias(*engine, 2), "[tblUser]");
  ASSERT_EQ(joins->Count(), 2);  // the main-table entry and the join
  // The first entry, for the main table, has no join text.
  EXPECT_EQ(joins->Item(1)->Join, "");
  EXPECT_EQ(joins->Item(2)->JoinCondition->Operator(), "");
  // Each element starts with CRLF and elements are separated by commas. The alias follows the
  // default template %1:%2, which gives table name, then colon, then column.
  EXPECT_EQ(engine->GetSelect(Ids({1, 2})),
            "\r\n[tblDts].[nID] AS [tblDts:nID],\r\n[tblUser].[tName] AS [tblUser:tName]");
  EXPECT_EQ(engine->Fields()->Item(2)->SqlFieldAlias, "[tblUser:tName]");
  EXPECT_TRUE(engine->Fields()->Item(2)->IsUsedInSQL);
}

TEST_F(FromSelectTest, MainTableFieldsOnlyGiveBareTable) {
  AddField({.id = 1, .table = "tblDts", .column = "nID", .relation = -1});
  AddField({.id = 3, .table = "tblDts", .column = "tTitle", .relation = -1});
  auto engine = NewEngine();
  // With only main-table fields there is no join and no parentheses, and both fields share the
  // main table's alias.
  EXPECT_EQ(engine->GetFrom(Ids({1, 3})), "[tblDts]");
  EXPECT_EQ(Alias(*engine, 3), "[tblDts]");
}

TEST_F(FromSelectTest, JoinsOfOneTable) {
  AddField({.id = 1, .table = "tblDts", .column = "nID", .relation = -1});
  AddField({.id = 2, .table = "tblUser", .column = "tName", .tableDS = 16, .link = "nOwnerID;nID"});
  AddField({.id = 3, .table = "tblUser", .column = "tMail", .tableDS = 16, .link = "nOwnerID;nID"});
  AddField({.id = 4, .table = "tblUser", .column = "tName", .tableDS = 16, .link = "nEditorID;nID"});
  auto engine = NewEngine();
  // Same path: one join and one alias; another path: instance 1.
  EXPECT_EQ(engine->GetFrom(Ids({1, 2, 3, 4})),
            std::string("( ") + kExampleFrom +
                " ) \r\nLEFT JOIN [Users]..[tblUser] AS [tblUser_1] ON [tblDts].[nEditorID] = [tblUser_1].[nID]");
  EXPECT_EQ(Alias(*engine, 3), "[tblUser]");
  EXPECT_EQ(Alias(*engine, 4), "[tblUser_1]");
}

struct LinkCase {
  const char* link;
  const char* condition;
};

// Missing link columns default to nID: a single name is the left column, an empty link gives nID
// on both sides, and a leading ";" sets only the right column.
TEST_F(FromSelectTest, LinkStepsFillMissingColumnsWithnID) {
  for (const LinkCase& c :
       {LinkCase{"nOwnerID", "[tblDts].[nOwnerID] = [tblUser].[nID]"}, LinkCase{"", "[tblDts].[nID] = [tblUser].[nID]"},
        LinkCase{";nUserID", "[tblDts].[nID] = [tblUser].[nUserID]"}}) {
    // Each round starts from a new field collection and a new engine, so fields from earlier
    // rounds are not part of it.
    fields_ = MakeRef<CQdFieldCollection>();
    AddField({.id = 1, .table = "tblDts", .column = "nID", .relation = -1});
    AddField({.id = 2, .table = "tblUser", .column = "tName", .tableDS = 16, .link = c.link});
    EXPECT_EQ(NewEngine()->GetFrom(Ids({1, 2})),
              std::string("[tblDts] LEFT JOIN [Users]..[tblUser] AS [tblUser] ON ") + c.condition)
        << c.link;
  }
}

// The left column "tblA.nRef" names the table it comes from, so tblA is joined first from the main
// table by field 5's link, although field 5 is not among the requested IDs.
TEST_F(FromSelectTest, QualifiedLeftColumnJoinsIntermediateTableFirst) {
  AddField({.id = 1, .table = "tblDts", .column = "nID", .relation = -1});
  AddField({.id = 5, .table = "tblA", .column = "nRef", .link = "nAID;nID"});
  AddField({.id = 6, .table = "tblB", .column = "tName", .link = "tblA.nRef;nID"});
  auto engine = NewEngine();
  EXPECT_EQ(engine->GetFrom(Ids({1, 6})),
            "( [tblDts] LEFT JOIN [tblA] AS [tblA] ON [tblDts].[nAID] = [tblA].[nID] ) \r\n"
            "LEFT JOIN [tblB] AS [tblB] ON [tblA].[nRef] = [tblB].[nID]");
  EXPECT_EQ(Alias(*engine, 6), "[tblB]");
}

// Field 7's link has two steps split by "|" and names field 2 as its link field. The first step
// matches field 2's link, so the one tblUser join serves both, and tblDept is joined from tblUser
// by nDeptID.
TEST_F(FromSelectTest, ChainedLinkPathJoinsThroughLinkingTable) {
  AddField({.id = 1, .table = "tblDts", .column = "nID", .relation = -1});
  AddField({.id = 2, .table = "tblUser", .column = "nDeptID", .tableDS = 16, .link = "nOwnerID;nID"});
  AddField({.id = 7,
            .table = "tblDept",
            .column = "tName",
            .tableDS = 16,
            .relation = 6,
            .link = "nOwnerID;nID|nDeptID;nID",
            .linkFieldID = 2});
  auto engine = NewEngine();
  EXPECT_EQ(engine->GetFrom(Ids({1, 7})),
            std::string("( ") + kExampleFrom +
                " ) \r\nLEFT JOIN [Users]..[tblDept] AS [tblDept] ON [tblUser].[nDeptID] = [tblDept].[nID]");
  EXPECT_EQ(Alias(*engine, 7), "[tblDept]");
}

TEST_F(FromSelectTest, ThreeJoinsNestParentheses) {
  AddField({.id = 1, .table = "tblDts", .column = "nID", .relation = -1});
  AddField({.id = 2, .table = "tblA", .column = "x", .link = "nA"});
  AddField({.id = 3, .table = "tblB", .column = "x", .link = "nB"});
  AddField({.id = 4, .table = "tblC", .column = "x", .link = "nC"});
  // Each further join wraps everything before it in another pair of parentheses. Every link here
  // names only the left column, so each join matches on the joined table's nID.
  EXPECT_EQ(NewEngine()->GetFrom(Ids({1, 2, 3, 4})),
            "( ( [tblDts] LEFT JOIN [tblA] AS [tblA] ON [tblDts].[nA] = [tblA].[nID] ) \r\n"
            "LEFT JOIN [tblB] AS [tblB] ON [tblDts].[nB] = [tblB].[nID] ) \r\n"
            "LEFT JOIN [tblC] AS [tblC] ON [tblDts].[nC] = [tblC].[nID]");
}

// Values tables are joined on the field's column against the values table's nID. tblStatus is in
// the executer store 32, so it has no prefix and its alias takes the store number as suffix
// ([tblStatus32]); tblPrio is in store 64 and takes the [Def].. prefix but no suffix.
TEST_F(FromSelectTest, ValuesTableAliasCarriesStoreSuffix) {
  AddField({.id = 1, .table = "tblDts", .column = "nID", .relation = -1});
  AddField({.id = 8,
            .table = "tblDts",
            .column = "nStatus",
            .relation = -1,
            .dataType = 103,
            .valueTable = "tblStatus",
            .valueDS = 32});
  AddField({.id = 9,
            .table = "tblDts",
            .column = "nPrio",
            .relation = -1,
            .dataType = 103,
            .valueTable = "tblPrio",
            .valueDS = 64});
  auto engine = NewEngine();
  EXPECT_EQ(engine->GetFrom(Ids({1, 8, 9})),
            "( [tblDts] LEFT JOIN [tblStatus] AS [tblStatus32] ON [tblDts].[nStatus] = [tblStatus32].[nID] ) \r\n"
            "LEFT JOIN [Def]..[tblPrio] AS [tblPrio] ON [tblDts].[nPrio] = [tblPrio].[nID]");
  // For a choice field, SELECT writes the values table's tName under an alias made of the values
  // table name and the field's own column.
  EXPECT_EQ(engine->GetSelect(Ids({9})), "\r\n[tblPrio].[tName] AS [tblPrio:nPrio]");

  // With choice fields no longer by value, no values table is joined and SELECT reads the raw
  // column.
  engine->ChoiceFieldsByValue(false);
  EXPECT_EQ(engine->GetFrom(Ids({1, 8})), "[tblDts]");
  EXPECT_EQ(engine->GetSelect(Ids({8})), "\r\n[tblDts].[nStatus] AS [tblDts:nStatus]");
}

TEST_F(FromSelectTest, ValuesTableNamedLikeMainTableGetsInstanceOne) {
  AddField({.id = 1,
            .table = "tblDts",
            .column = "nParent",
            .relation = -1,
            .dataType = 103,
            .valueTable = "tblDts",
            .valueDS = 64});
  // A values table with the main table's name gets instance 1, so the alias [tblDts_1] keeps it
  // apart from the main table.
  EXPECT_EQ(NewEngine()->GetFrom(Ids({1})),
            "[tblDts] LEFT JOIN [Def]..[tblDts] AS [tblDts_1] ON [tblDts].[nParent] = [tblDts_1].[nID]");
}

TEST_F(FromSelectTest, SameSourceTableBecomesAndStaysMainTable) {
  AddExampleFields();
  AddField({.id = 3, .table = "tblUser", .column = "tMail", .tableDS = 16, .link = "nOwnerID;nID"});
  auto engine = NewEngine();
  // With no main-table field requested, tblUser, which holds both fields, becomes the main table
  // but keeps its [Users].. prefix and an alias.
  EXPECT_EQ(engine->GetFrom(Ids({2, 3})), "[Users]..[tblUser] AS [tblUser]");
  EXPECT_EQ(engine->MainTableName(), "tblUser");
  EXPECT_EQ(Alias(*engine, 3), "[tblUser]");
  // It stays the main table while it is the statement's target; a statement
  // whose target is another table starts from that table and joins it.
  EXPECT_EQ(engine->GetFrom(Ids({3})), "[Users]..[tblUser] AS [tblUser]");
  // Requesting field 1 makes tblDts the main table again, and tblUser a join once more.
  EXPECT_EQ(engine->GetFrom(Ids({1, 2})),
            "[tblDts] LEFT JOIN [Users]..[tblUser] AS [tblUser] ON [tblDts].[nOwnerID] = [tblUser].[nID]");
  EXPECT_EQ(Alias(*engine, 1), "[tblDts]");
  EXPECT_EQ(Alias(*engine, 2), "[tblUser]");
  // The log names the field by its caption and ID, as AddField builds them.
  EXPECT_TRUE(Logged("In GetJoinedTable_Data, Caption2(2) is in the main table but not 1:1"));
}

// A "]" inside a name is doubled, so the name stays one identifier.
TEST_F(FromSelectTest, BracketInANameIsDoubled) {
  AddField({.id = 1, .table = "tbl]Dts", .column = "n]ID", .relation = -1});
  auto engine = NewEngine();
  EXPECT_EQ(engine->GetFrom(Ids({1})), "[tbl]]Dts]");
  // Template %2 keeps only the column in the alias, so the doubled bracket shows in both the
  // column and the alias.
  engine->FieldAliasTemplate("%2");
  EXPECT_EQ(engine->GetSelect(Ids({1})), "\r\n[tbl]]Dts].[n]]ID] AS [n]]ID]");
}

TEST_F(FromSelectTest, NoMainTableAnywhereStillGivesText) {
  AddField({.id = 2, .table = "tblA", .column = "x", .link = "nA"});
  AddField({.id = 3, .table = "tblB", .column = "x", .link = "nB"});
  // With no main-table field at all, the main table name stays empty and is written "[]", yet
  // GetFrom still returns text with the joins and logs the problem.
  std::string from = NewEngine()->GetFrom(Ids({2, 3}));
  // rfind from position 0 checks that the text starts with the prefix.
  EXPECT_EQ(from.rfind("( [] LEFT JOIN", 0), 0u) << from;
  EXPECT_TRUE(Logged("CQdSQLEngine.GetSQLTargetPlatformInfo, @Line#40"));
}

// An engine that was never initialised throws AutomationError for ID arrays, while a non-array
// argument to GetSelect gives empty text without throwing.
TEST_F(FromSelectTest, ClauseBuildersBeforeInitialize) {
  auto engine = MakeRef<CQdSQLEngine>();
  EXPECT_THROW(engine->GetFrom(Ids({1})), AutomationError);
  EXPECT_THROW(engine->GetSelect(Ids({1})), AutomationError);
  EXPECT_EQ(engine->GetSelect(Variant("1")), "");
}

TEST_F(FromSelectTest, SelectEdgeCases) {
  AddExampleFields();
  // Field 3 differs from field 2 only in letter case; field 4 is a main-table field of data type
  // 104.
  AddField({.id = 3, .table = "TBLUSER", .column = "TNAME", .tableDS = 16, .link = "nOwnerID;nID"});
  AddField({.id = 4, .table = "tblDts", .column = "mNotes", .relation = -1, .dataType = 104});
  auto engine = NewEngine();
  engine->GetFrom(Ids({1, 2, 3, 4}));
  EXPECT_EQ(engine->GetSelect(Variant()), "");
  EXPECT_EQ(engine->GetSelect(Ids({})), "");
  // Repeated ID, an element equal without case, an absent ID: one element each.
  EXPECT_EQ(engine->GetSelect(Ids({2, 2, 3, 99})), "\r\n[tblUser].[tName] AS [tblUser:tName]");
  EXPECT_EQ(engine->GetSelect(Ids({4})), "\r\n[tblDts].[mNotes] AS [tblDts:mNotes]");
  // The result has bounds 0 to 1: element 0 is empty and element 1 holds the column, then the
  // table, of the type-104 field.
  Variant memo = engine->GetMemoFields();
  ASSERT_EQ(memo.AsArray()->UBound(), 1);
  EXPECT_TRUE(memo.AsArray()->At(0).IsEmpty());
  EXPECT_EQ(memo.AsArray()->At(1).AsArray()->At(0).ToString(), "mNotes");
  EXPECT_EQ(memo.AsArray()->At(1).AsArray()->At(1).ToString(), "tblDts");
}

TEST_F(FromSelectTest, AliasTemplateIsFixedAtFirstAlias) {
  AddExampleFields();
  auto engine = NewEngine();
  // Placeholders traced from the result: %3 is the ID, %4 the caption, %2 the column.
  engine->FieldAliasTemplate("%3-%4-%2");
  engine->GetFrom(Ids({1, 2}));
  EXPECT_EQ(engine->GetSelect(Ids({2})), "\r\n[tblUser].[tName] AS [2-Caption2-tName]");
  // The template in force when GetFrom first assigned the aliases stays fixed, so this change does
  // not reach field 1's alias.
  engine->FieldAliasTemplate("%1");
  EXPECT_EQ(engine->GetSelect(Ids({1})), "\r\n[tblDts].[nID] AS [1-Caption1-nID]");
}

TEST_F(FromSelectTest, PropertiesStartTrueAndDefaultTemplate) {
  auto engine = MakeRef<CQdSQLEngine>();
  EXPECT_EQ(engine->FieldAliasTemplate(), "%1:%2");
  // An empty template is refused and the default kept.
  engine->FieldAliasTemplate("");
  EXPECT_EQ(engine->FieldAliasTemplate(), "%1:%2");
  EXPECT_TRUE(engine->ChoiceFieldsByValue_Select());
  // Clearing the SELECT flag leaves ChoiceFieldsByValue true, while clearing ChoiceFieldsByValue
  // turns the WHERE flag false too.
  engine->ChoiceFieldsByValue_Select(false);
  EXPECT_TRUE(engine->ChoiceFieldsByValue());
  engine->ChoiceFieldsByValue(false);
  EXPECT_FALSE(engine->ChoiceFieldsByValue_Where());
}

TEST_F(FromSelectTest, InterfaceInitializeRefusesWrongTypesWithoutChange) {
  AddExampleFields();
  auto engine = NewEngine();
  Ref<CQdSQLFieldCol> before = engine->Fields();
  IQdSQLEngine& face = *engine;
  // Passing the store collection where the fields belong logs exactly one error and leaves the
  // working set as it was.
  face.Initialize(Variant(stores_), Variant(stores_), Variant(stores_->Item(32)), Variant::Missing(), Variant());
  EXPECT_EQ(engine->Fields().get(), before.get());
  auto events = Events();
  ASSERT_EQ(std::count_if(events.begin(), events.end(),
                          [](auto& e) { return e.text.find("IQdSQLEngine_Initialize") != std::string::npos; }),
            1);
  EXPECT_TRUE(Logged("CQdSQLEngine.IQdSQLEngine_Initialize - oProjectFields must be a CQdFieldCollection"));

  // With the right types, a new working set replaces the old one, the executer becomes store 32
  // and the provider type reads 2.
  face.Initialize(Variant(stores_), Variant(fields_), Variant(stores_->Item(32)), Variant::Nothing(), Variant());
  EXPECT_NE(engine->Fields().get(), before.get());
  EXPECT_EQ(engine->ExecuterDataStore(), stores_->Item(32).get());
  EXPECT_EQ(engine->ProviderType(), 2);
}

}  // namespace
}  // namespace qd::testing
