// Condition rows in and out of a query-definition recordset, and the text form.
#include <gtest/gtest.h>

#include "platform/ado/provider.h"
#include "qdsql10/conditions/expression_col.h"
#include "tests/support/common_fixture.h"

namespace qd::testing {
namespace {

// Opens an empty recordset with the query-definition columns. nValueType is added only on request,
// so tests can cover both layouts.
Ref<ado::Recordset> QueryDefinition(bool withValueType) {
  auto rs = MakeRef<ado::Recordset>();
  for (const char* name : {"nRow", "nLevel", "nChild", "nParent", "nBrother", "nDtsFieldID"})
    rs->AppendField(name, ado::adInteger);
  for (const char* name : {"tName", "tTest", "tValue", "tAndOr"}) rs->AppendField(name, ado::adVarWChar, 255);
  if (withValueType) rs->AppendField("nValueType", ado::adInteger);
  rs->Open(Variant(), Variant());
  return rs;
}

// Field id is row × 10, and the name is "Name" plus the row. nValueType is written only where that
// column exists.
void AddRow(ado::Recordset& rs, int32_t row, const Variant& value, const Variant& parent, int32_t valueType = 0) {
  rs.AddNew();
  auto set = [&](const char* name, const Variant& v) { rs.SetValue(rs.FieldIndex(Variant(name)), v); };
  set("nRow", Variant(row));
  set("tName", Variant("Name" + std::to_string(row)));
  set("tTest", Variant("="));
  set("tValue", value);
  set("tAndOr", Variant("And"));
  set("nParent", parent);
  set("nDtsFieldID", Variant(row * 10));
  if (rs.FindField("nValueType") >= 0) set("nValueType", Variant(valueType));
  rs.Update();
}

class SerializationTest : public CommonFixture {};

TEST_F(SerializationTest, LoadReadsNullsAsEmptyAndSkipsRepeatedRows) {
  for (bool withValueType : {true, false}) {
    SCOPED_TRACE(withValueType);
    auto rs = QueryDefinition(withValueType);
    AddRow(*rs, 4, Variant::Null(), Variant::Null(), 3);
    AddRow(*rs, 2, Variant("Open"), Variant(4), 1);
    // This repeats row 4, so Load must keep the first row 4 and skip this one.
    AddRow(*rs, 4, Variant("again"), Variant(0));
    CQdExpressionCol col;
    ASSERT_TRUE(col.Load(rs.get()));
    ASSERT_EQ(col.Count(), 2);
    auto first = col.Item(4);
    // Null value reads as "" and Null parent reads as 0. FieldID 40 is 4 × 10.
    EXPECT_EQ(first->Value, "");
    EXPECT_EQ(first->Parent, 0);
    EXPECT_EQ(first->FieldID, 40);
    // Without the nValueType column the value type falls back to 0, though 3 was meant.
    EXPECT_EQ(first->ValueType(), withValueType ? 3 : 0);
    EXPECT_EQ(col.Item(2)->Parent, 4);
    EXPECT_EQ(col.Item(2)->Value, "Open");
  }
  // A null recordset makes Load return false instead of throwing.
  EXPECT_FALSE(CQdExpressionCol().Load(nullptr));
}

TEST_F(SerializationTest, FillAppendsToAnEmptyRecordsetAndRoundTrips) {
  for (bool withValueType : {true, false}) {
    SCOPED_TRACE(withValueType);
    CQdExpressionCol col;
    col.Add(12, "Like", Variant("A'b"), "Or");
    col.Add(7, "=", Variant::Null(), "");
    col.Item(1)->Level = 2;
    col.Item(1)->ValueType(5);
    auto rs = QueryDefinition(withValueType);
    // On an empty recordset FillRecordset appends one record per condition.
    ASSERT_TRUE(col.FillRecordset(rs.get()));
    EXPECT_EQ(rs->RecordCount(), 2);
    CQdExpressionCol back;
    ASSERT_TRUE(back.Load(rs.get()));
    ASSERT_EQ(back.Count(), 2);
    for (int32_t row : {0, 1}) {
      auto a = col.Item(row), b = back.Item(row);
      EXPECT_EQ(a->FieldID, b->FieldID);
      EXPECT_EQ(a->Operator, b->Operator);
      EXPECT_EQ(a->Value, b->Value);
      EXPECT_EQ(a->AndOr, b->AndOr);
      EXPECT_EQ(a->Level, b->Level);
    }
    // The value type survives the round trip only when the column exists.
    EXPECT_EQ(back.Item(1)->ValueType(), withValueType ? 5 : 0);

    // Updating in place: rows in the collection's order are rewritten, not appended.
    col.Item(0)->Value = "changed";
    // With the cursor on the first record, FillRecordset rewrites the existing records in
    // collection order, and the count stays at 2.
    rs->MoveFirst();
    ASSERT_TRUE(col.FillRecordset(rs.get()));
    EXPECT_EQ(rs->RecordCount(), 2);
    rs->MoveFirst();
    EXPECT_EQ(rs->Value("tValue").ToString(), "changed");
  }
}

TEST_F(SerializationTest, TextForm) {
  auto e = MakeRef<CQdExpression>();
  e->Row = 3;
  e->FieldID = 12;
  e->Value = "Open";
  // By default fields are joined by ";" in the order Row, FieldID, Value, ValueType.
  EXPECT_EQ(e->ToString(), "3;12;Open;0");
  e->put_FieldDelimiter("|");
  EXPECT_EQ(e->ToString(), "3|12|Open|0");
  e->Value = "a;b|c";
  e->put_EncodeFields(true);
  // With encoding on, the ";" and "|" inside the value come out as %3B and %7C, so they cannot be
  // read as delimiters.
  EXPECT_EQ(e->ToString(), "3|12|a%3Bb%7Cc|0");

  CQdExpressionCol col;
  EXPECT_EQ(col.ToString(), "");
  auto a = MakeRef<CQdExpression>();
  a->Row = 3, a->FieldID = 12, a->Value = "Open";
  auto b = MakeRef<CQdExpression>();
  b->Row = 4, b->FieldID = 7, b->Value = "5";
  b->ValueType(3);
  col.AddExternal(a);
  col.AddExternal(b);
  // Inside a collection each condition is written with the collection's ChildrenFieldDelimiter,
  // which is empty by default. The fields therefore run together, and conditions are joined by
  // "&".
  EXPECT_EQ(col.ToString(), "312Open0&4753");
  col.put_ChildrenFieldDelimiter(";");
  EXPECT_EQ(col.ToString(), "3;12;Open;0&4;7;5;3");
  EXPECT_EQ(a->get_FieldDelimiter(), ";");  // the setting stays on the condition
}

}  // namespace
}  // namespace qd::testing
