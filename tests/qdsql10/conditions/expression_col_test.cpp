// The condition list: keys, renumbering on append, the two clones, matching
// and the field IDs a list needs.
#include <gtest/gtest.h>

#include "platform/automation/safe_array.h"
#include "qdsql10/conditions/expression_col.h"
#include "qdsql10/conditions/parameter_solver.h"
#include "tests/support/common_fixture.h"

namespace qd::testing {
namespace {

// FieldName follows the field id, so field 7 gives "F7", which the matching test varies in case.
Ref<CQdExpression> Cond(int32_t row, int32_t field = 1, std::string value = "v", int32_t parent = 0, int32_t child = 0,
                        std::string preAndOr = "") {
  auto e = MakeRef<CQdExpression>();
  e->Row = row;
  e->FieldID = field;
  e->Value = std::move(value);
  e->FieldName = "F" + std::to_string(field);
  e->Operator = "=";
  e->Parent = parent;
  e->Child = child;
  e->PreAndOr = std::move(preAndOr);
  return e;
}

// A value that is not an array yields an empty vector, so a call returning Empty compares equal to
// no ids.
std::vector<int32_t> Longs(const Variant& array) {
  std::vector<int32_t> out;
  if (array.IsArray())
    for (const Variant& v : array.AsArray()->Elements()) out.push_back(v.ToLong());
  return out;
}

class ExpressionColTest : public CommonFixture {};

TEST_F(ExpressionColTest, AddNumbersAfterTheLargestKeyAndKeysKeepInsertionOrder) {
  CQdExpressionCol col;
  // An empty list reports -1, so the first Add gets key 0.
  EXPECT_EQ(col.GetMaxRow(), -1);
  ASSERT_TRUE(col.Add(7, "=", Variant::Null(), "And"));
  // A Null value is stored as empty text.
  EXPECT_EQ(col.Item(0)->Value, "");
  for (int32_t row : {5, 2, 9}) ASSERT_TRUE(col.AddExternal(Cond(row)));
  // Keys keep insertion order (5 before 2) rather than being sorted.
  EXPECT_EQ(Longs(col.Keys()), (std::vector<int32_t>{0, 5, 2, 9}));
  EXPECT_EQ(col.GetMaxRow(), 9);
  // Add keys the new condition as largest key + 1 = 10 and does not fill gaps. The number 4 is
  // stored as the text "4".
  ASSERT_TRUE(col.Add(3, "<", Variant(4), ""));
  EXPECT_EQ(col.Item(10)->Value, "4");

  auto held = col.Item(5);
  // A duplicate key is refused, and the condition already stored under that key stays in place.
  EXPECT_FALSE(col.AddExternal(Cond(5, 99)));
  EXPECT_EQ(col.Item(5).get(), held.get());
  EXPECT_THROW(col.Remove(77), AutomationError);
  col.Key(5, 50);
  EXPECT_EQ(col.Item(50)->Row, 5);  // the condition's Row is not renamed
}

TEST_F(ExpressionColTest, AppendRenumbersRowsAndParentsAndLinksWithTheConnector) {
  CQdExpressionCol target;
  target.AddExternal(Cond(3));
  auto source = MakeRef<CQdExpressionCol>();
  source->AddExternal(Cond(1, 1, "a", 0, 1, ""));
  source->AddExternal(Cond(2, 2, "b", 1, 0, "Or"));
  std::string linking;
  // The target's largest key is 3, so source rows 1 and 2 become 3 + 1 + row = 5 and 6.
  target.AppendExpressionCol(source, linking);
  EXPECT_EQ(Longs(target.Keys()), (std::vector<int32_t>{3, 5, 6}));
  // Parent 0 is left as 0 and is not shifted like a real parent link.
  EXPECT_EQ(target.Item(5)->Parent, 0);
  EXPECT_EQ(target.Item(5)->Child, 1);
  EXPECT_EQ(target.Item(6)->Parent, 5);
  EXPECT_EQ(linking, "Or");  // first non-empty PreAndOr of the appended conditions
  EXPECT_EQ(target.Item(3)->AndOr, "Or");

  CQdExpressionCol empty;
  std::string none;
  // With no existing last row to link, the connective is not filled in, though a source condition
  // has PreAndOr "Or". The keys keep the source rows, since -1 + 1 + row = row.
  empty.AppendExpressionCol(source, none);
  EXPECT_EQ(none, "");
  EXPECT_EQ(Longs(empty.Keys()), (std::vector<int32_t>{1, 2}));
  EXPECT_EQ(empty.Item(1)->AndOr, "");

  std::string given = "Or";
  // A null source and an empty source both leave the list and its count unchanged.
  target.AppendExpressionCol(nullptr, given);
  target.AppendExpressionCol(MakeRef<CQdExpressionCol>(), given);
  EXPECT_EQ(target.Count(), 3);
}

TEST_F(ExpressionColTest, TheTwoClonesCopyDifferentProperties) {
  auto e = Cond(4, 12, "Open");
  e->TableName = "tblX";
  e->ModifiedValue = "m";
  e->ValuesSource = "src";
  e->ValueType(5);
  // The plain Clone keeps the table name, ModifiedValue and ValuesSource, but resets the value
  // type to 0.
  auto plain = e->Clone();
  EXPECT_EQ(plain->TableName, "tblX");
  EXPECT_EQ(plain->ModifiedValue, "m");
  EXPECT_EQ(plain->ValuesSource, "src");
  EXPECT_EQ(plain->ValueType(), 0);
  auto viaInterface = Ref<CQdExpression>(dynamic_cast<CQdExpression*>(e->IQdCondExpression_Clone().get()));
  ASSERT_TRUE(viaInterface);
  EXPECT_EQ(viaInterface->TableName, "");
  EXPECT_EQ(viaInterface->ModifiedValue, "");
  EXPECT_EQ(viaInterface->ValuesSource, "");
  EXPECT_EQ(viaInterface->ValueType(), 5);
  EXPECT_EQ(viaInterface->Value, "Open");

  // Appending through the interface keeps the value type; the default way loses it.
  auto source = MakeRef<CQdExpressionCol>();
  source->AddExternal(e);
  CQdExpressionCol a, b;
  std::string linking;
  a.AppendExpressionCol(source, linking);
  b.AppendExternalCol(Variant(source), linking);
  EXPECT_EQ(a.Item(4)->ValueType(), 0);
  // The two append calls copy conditions differently: a loses value type 5 and b keeps it.
  EXPECT_EQ(b.Item(4)->ValueType(), 5);

  e->put_FieldType(5);
  EXPECT_EQ(e->get_FieldType(), 0);
  EXPECT_FALSE(e->Copy(Variant(plain)));
}

TEST_F(ExpressionColTest, GetMatchIDIgnoresCaseOfTextsButNotTheTree) {
  CQdExpressionCol col;
  col.AddExternal(Cond(1, 7, "open"));
  col.AddExternal(Cond(2, 7, "OPEN"));
  // The probe differs in Row, AndOr and the case of Value and FieldName, and still matches.
  auto probe = Cond(99, 7, "Open");
  probe->FieldName = "f7";
  probe->AndOr = "Or";
  // Both stored rows match, and the later key is returned.
  EXPECT_EQ(col.GetMatchID(probe), 2);  // the later of two equal conditions
  probe->Level = 1;
  EXPECT_EQ(col.GetMatchID(probe), -1);
  probe->Level = 0;
  probe->Parent = 1;
  EXPECT_EQ(col.GetMatchID(probe), -1);
  EXPECT_EQ(col.GetMatchID(nullptr), -1);
}

TEST_F(ExpressionColTest, GetFieldIDsAddsSecondFieldsAndParameterFields) {
  CQdExpressionCol col;
  // With no conditions the result is Empty, not an empty array.
  EXPECT_TRUE(col.GetFieldIDs().IsEmpty());
  EXPECT_TRUE(col.GetParameterValues("").IsEmpty());
  col.AddExternal(Cond(1, 12));
  col.AddExternal(Cond(2, 7));
  col.AddExternal(Cond(3, 12));
  auto second = Cond(4, 12, "15.4 apples");
  second->ValueType(3);
  col.AddExternal(second);
  CQdParameterSolver solver;
  auto parameter = Cond(5, 7, "x" + solver.GetDefinition(Variant(20), 1));
  parameter->ValueType(1);
  col.AddExternal(parameter);
  // The result lists ids in first-seen order without repeats: 12 and 7, then 15 from the type-3
  // row's value "15.4 apples", then 20 from the parameter tag in the type-1 row.
  EXPECT_EQ(Longs(col.GetFieldIDs()), (std::vector<int32_t>{12, 7, 15, 20}));
  EXPECT_EQ(Longs(col.GetFieldsOfType(3)), Longs(col.GetFieldIDs()));
  EXPECT_TRUE(col.GetFieldsOfType(1).IsEmpty());
  // Not one row here makes GetValuesOfType(3) return anything.
  EXPECT_TRUE(col.GetValuesOfType(3).IsEmpty());

  // The text argument has no effect here. The dictionary is keyed by the parameter's field id as
  // text.
  Variant parameters = col.GetParameterValues("ignored");
  ASSERT_TRUE(parameters.IsObject());
  EXPECT_EQ(parameters.AsObject()->Call("Keys").AsArray()->Elements().at(0).ToString(), "20");
}

}  // namespace
}  // namespace qd::testing
