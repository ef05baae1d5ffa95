// The condition interfaces seen late-bound through QueryInterface: slot order,
// properties reaching the object, by-reference arguments, views handed in as
// arguments, and the errors of QueryInterface.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/automation/create_object.h"
#include "platform/scripting/dictionary.h"
#include "platform/vbscript/script_control.h"
#include "qdsql10/com/register.h"
#include "qdsql10/conditions/expression_col.h"
#include "tests/support/common_fixture.h"
#include "tests/support/error_number.h"

namespace qd::testing {
namespace {

// Registers the QdSQL10 classes before each test so that CreateObject and QueryInterface can find
// them by name. Each test gets two fresh, empty collections.
class InterfaceViewsTest : public CommonFixture {
 protected:
  void SetUp() override {
    CommonFixture::SetUp();
    RegisterQdSQL10Classes();
  }

  // Derives every field from the row, so tests can predict values. For row 2 it gives FieldID 12,
  // FieldName "F2" and Value "v2", always with operator "=".
  static Ref<CQdExpression> Cond(int32_t row, int32_t parent = 0, int32_t child = 0, std::string preAndOr = "") {
    auto e = MakeRef<CQdExpression>();
    e->Row = row;
    e->FieldID = 10 + row;
    e->FieldName = "F" + std::to_string(row);
    e->Operator = "=";
    e->Value = "v" + std::to_string(row);
    e->Parent = parent;
    e->Child = child;
    e->PreAndOr = std::move(preAndOr);
    return e;
  }

  // A collection with rows 0..3 and one with rows 1 (opens a group, value type 3,
  // PreAndOr "Or") and 2 (in that group).
  void MakeCollections() {
    // Each condition gets field 7, Value "x" and AndOr "And". The AndOr of the last row, 3, is
    // what AppendExternalCol later overwrites with the linking connective.
    for (int i = 0; i < 4; ++i) ASSERT_TRUE(target->Add(7, "=", Variant("x"), "And"));
    auto first = Cond(1, 0, 1, "Or");
    // Value type 3 on row 1 tells the copy methods apart. The interface clone keeps it, and the
    // default clone resets it to 0.
    first->ValueType(3);
    ASSERT_TRUE(source->AddExternal(first));
    ASSERT_TRUE(source->AddExternal(Cond(2, 1)));
  }

  Ref<CQdExpressionCol> target = MakeRef<CQdExpressionCol>();
  Ref<CQdExpressionCol> source = MakeRef<CQdExpressionCol>();
};

TEST_F(InterfaceViewsTest, MemberIdsAreTheInterfaceSlotsInOrder) {
  struct Case {
    const char* progId;
    const char* interfaceName;
    std::vector<std::string> members;
  };
  // Names are listed in slot order. The loop expects slot i at member id i + 1, so ids start at 1.
  // Both classes expose the same IQdSerializable slots.
  const Case cases[] = {
      {"QdSQL10.CQdExpression",
       "IQdCondExpression",
       {"Field", "Operator", "Value", "AndOr", "PreAndOr", "FieldType", "ValueType", "OperatorType", "Level", "Parent",
        "Child", "Brother", "Row", "FieldID", "Clone", "Copy", "Fill", "Load"}},
      {"QdSQL10.CQdExpressionCol",
       "IQdCondExpressionCol",
       {"Load", "AddExternal", "Item", "Count", "Remove", "RemoveAll", "Items", "Keys", "Key", "GetFieldsOfType",
        "GetValuesOfType", "GetParameterValues", "AppendExternalCol", "GetMaxRow", "GetMatchID", "Fill", "Exists"}},
      {"QdSQL10.CQdExpression",
       "IQdSerializable",
       {"FieldDelimiter", "SerialPersistentFields", "EncodeFields", "ToString", "ChildrenFieldDelimiter", "FormatMask",
        "Replace"}},
      {"QdSQL10.CQdExpressionCol",
       "IQdSerializable",
       {"FieldDelimiter", "SerialPersistentFields", "EncodeFields", "ToString", "ChildrenFieldDelimiter", "FormatMask",
        "Replace"}},
      {"QdSQL10.CQdParameterSolver", "IQdParameterSolver", {"Extract", "Replace", "GetDefinition"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.progId) + " as " + c.interfaceName);
    Ref<Object> view = QueryInterface(CreateObject(c.progId), c.interfaceName);
    ASSERT_NE(view->Class(), nullptr);
    // Comparing the member count rules out members beyond the listed slots, not just wrong ids for
    // the listed ones.
    EXPECT_EQ(view->Class()->Members().size(), c.members.size());
    for (size_t i = 0; i < c.members.size(); ++i)
      EXPECT_EQ(view->FindMember(c.members[i]), static_cast<DispId>(i + 1)) << c.members[i];
    // The class's own member names stay out of the interface.
    EXPECT_EQ(view->FindMember("FieldName"), kDispIdUnknown);
  }
}

TEST_F(InterfaceViewsTest, PropertiesThroughTheConditionViewReachTheCondition) {
  auto expression = MakeRef<CQdExpression>();
  // The interface name is given in lower case, so QueryInterface matches interface names without
  // regard to case.
  Ref<Object> view = QueryInterface(expression, "iqdcondexpression");
  // Interface property, value written, the default interface's name of the same value.
  struct Case {
    const char* property;
    Variant value;
    const char* ownName;
  };
  const Case cases[] = {
      {"Field", Variant("Priority"), "FieldName"},
      {"Operator", Variant("<>"), "Operator"},
      {"Value", Variant("High"), "Value"},
      {"AndOr", Variant("Or"), "AndOr"},
      {"PreAndOr", Variant("And"), "PreAndOr"},
      {"Level", Variant(2), "Level"},
      {"Parent", Variant(4), "Parent"},
      {"Child", Variant(1), "Child"},
      {"Brother", Variant(6), "Brother"},
      {"Row", Variant(9), "Row"},
      {"FieldID", Variant(12), "FieldID"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.property);
    // Each value is written through the view. It is then read back from the condition under the
    // default interface's name (Field lands in FieldName) and again through the view.
    view->Let(c.property, c.value);
    EXPECT_EQ(expression->Get(c.ownName).ToString(), c.value.ToString());
    EXPECT_EQ(view->Get(c.property).ToString(), c.value.ToString());
  }
  view->Let("ValueType", Variant(3));
  EXPECT_EQ(expression->ValueType(), 3);
  view->Let("FieldType", Variant(5));
  // FieldType accepts the write but still reads 0, the same as put_FieldType called directly on a
  // condition.
  EXPECT_EQ(view->Get("FieldType").ToLong(), 0);
  // Copy through the view returns false even though it is handed a condition.
  EXPECT_FALSE(view->Call("Copy", {Variant(MakeRef<CQdExpression>())}).ToBool());

  // The interface clone keeps the value type and drops the Modified texts.
  expression->ModifiedValue = "'High'";
  Variant clone = view->Call("Clone");
  ASSERT_NE(ExpressionOf(clone), nullptr);
  EXPECT_NE(ExpressionOf(clone), expression.get());
  EXPECT_EQ(ExpressionOf(clone)->ValueType(), 3);
  // The ModifiedValue set just before cloning comes back empty, while the value type 3 written
  // above survives.
  EXPECT_EQ(ExpressionOf(clone)->ModifiedValue, "");

  Ref<Object> serial = QueryInterface(expression, "IQdSerializable");
  serial->Let("FieldDelimiter", Variant("|"));
  // The text is Row, FieldID, Value and ValueType joined by the delimiter just set. Here that is
  // 9, 12 and "High" from the cases, then 3.
  EXPECT_EQ(serial->Call("ToString").ToString(), "9|12|High|3");
  serial->Let("ChildrenFieldDelimiter", Variant(";"));
  // On a single condition the children delimiter does not stick, and it reads back empty.
  EXPECT_EQ(serial->Get("ChildrenFieldDelimiter").ToString(), "");
}

TEST_F(InterfaceViewsTest, SerializableViewOfACollectionSetsItsConditions) {
  target->AddExternal(Cond(3));
  target->AddExternal(Cond(4));
  Ref<Object> serial = QueryInterface(target, "IQdSerializable");
  // On a collection, ChildrenFieldDelimiter is also pushed into each condition as its
  // FieldDelimiter, as the check on row 4 shows.
  serial->Let("ChildrenFieldDelimiter", Variant(";"));
  serial->Let("FormatMask", Variant("mask"));
  // Each condition is written as Row;FieldID;Value;ValueType, and conditions are joined by "&".
  // Cond(3) gives "3;13;v3;0".
  EXPECT_EQ(serial->Call("ToString").ToString(), "3;13;v3;0&4;14;v4;0");
  EXPECT_EQ(target->get_FormatMask(), "mask");
  EXPECT_EQ(target->Item(4)->get_FieldDelimiter(), ";");
  // Object-valued settings take Set.
  auto dictionary = MakeRef<scripting::Dictionary>();
  serial->Set("Replace", Variant(dictionary));
  EXPECT_EQ(target->get_Replace().AsObject(), dictionary.get());
}

TEST_F(InterfaceViewsTest, AppendExternalColWritesTheLinkingConnectiveBack) {
  MakeCollections();
  Ref<Object> view = QueryInterface(target, "IQdCondExpressionCol");
  // The second argument is passed by reference. An empty string lets the call pick the linking
  // connective and write it back into args[1].
  std::vector<Variant> args{Variant(QueryInterface(source, "IQdCondExpressionCol")), Variant("")};
  view->Call("AppendExternalCol", args);

  // "Or" comes from source row 1's PreAndOr, the first non-empty one among the appended
  // conditions.
  EXPECT_EQ(args[1].ToString(), "Or");
  // The connective is stored on the AndOr of the target's old last row, replacing the "And" it
  // had.
  EXPECT_EQ(target->Item(3)->AndOr, "Or");
  // Appended rows are keyed as old largest key + 1 + source row. With largest key 3, source rows 1
  // and 2 become 5 and 6.
  ASSERT_TRUE(target->Item(5) && target->Item(6));
  // The parent link is shifted by the same offset, so source parent 1 becomes 5.
  EXPECT_EQ(target->Item(6)->Parent, 5);
  EXPECT_EQ(target->Item(5)->ValueType(), 3);  // copied through the interface clone
  // The target holds copies of the source's conditions, not the source's own objects.
  EXPECT_NE(target->Item(5).get(), source->Item(1).get());

  // A connective given by the caller comes back unchanged and links the old last row.
  auto other = MakeRef<CQdExpressionCol>();
  other->AddExternal(Cond(0, 0, 0, "Or"));
  // This time the caller supplies "And", so other's PreAndOr "Or" is not used.
  args = {Variant(other), Variant("And")};
  view->Call("AppendExternalCol", args);
  EXPECT_EQ(args[1].ToString(), "And");
  EXPECT_EQ(target->Item(6)->AndOr, "And");
  // Source row 0 lands at 6 + 1 + 0 = 7, and Cond(0) carries FieldID 10.
  EXPECT_EQ(target->Item(7)->FieldID, 10);
}

TEST_F(InterfaceViewsTest, ViewsPassedAsArgumentsStandForTheirObjects) {
  auto expression = Cond(5);
  Ref<Object> col = QueryInterface(target, "IQdCondExpressionCol");
  Ref<Object> condition = QueryInterface(expression, "IQdCondExpression");

  // The argument is a view, yet the collection stores the condition behind it, as the identity
  // check next confirms.
  EXPECT_TRUE(col->Call("AddExternal", {Variant(condition)}).ToBool());
  EXPECT_EQ(target->Item(5).get(), expression.get());  // shared, not copied
  EXPECT_TRUE(col->Call("Exists", {Variant(5)}).ToBool());
  // A different but equal condition, passed as an IQdSerializable view, is matched by content and
  // yields key 5.
  EXPECT_EQ(col->Call("GetMatchID", {Variant(QueryInterface(Cond(5), "IQdSerializable"))}).ToLong(), 5);
  // Item is read as a property with an argument. It yields the condition itself, not a view of it.
  EXPECT_EQ(col->Get("Item", {Variant(5)}).AsObject(), expression.get());
  EXPECT_EQ(col->Get("Count").ToLong(), 1);

  // An argument that is no view (the solver's dictionary) is passed on as it is.
  Ref<Object> solver = QueryInterface(CreateObject("QdSQL10.CQdParameterSolver"), "IQdParameterSolver");
  std::string tag = solver->Call("GetDefinition", {Variant(12), Variant(1)}).ToString();
  EXPECT_EQ(tag, "<ValOfField>12</ValOfField>");
  // The tag is preceded by other text, so Extract finds tags anywhere in the string. It returns a
  // dictionary keyed by the tag contents.
  Variant keys = solver->Call("Extract", {Variant("a " + tag), Variant(1)});
  ASSERT_TRUE(keys.IsObject());
  EXPECT_TRUE(keys.AsObject()->Call("Exists", {Variant("12")}).ToBool());
  auto values = MakeRef<scripting::Dictionary>();
  values->Add(Variant("12"), Variant("High"));
  // The plain dictionary is passed straight through. Replace swaps the tag for the value stored
  // under its key "12".
  EXPECT_EQ(solver->Call("Replace", {Variant("a " + tag), Variant(values), Variant(1)}).ToString(), "a High");

  // A statement copies from the statement behind a view.
  Ref<Object> from = CreateObject("QdSQL10.CQdSQLStatement");
  from->Let("FromClause", Variant("[T]"));
  Ref<Object> to = QueryInterface(CreateObject("QdSQL10.CQdSQLStatement"), "IQdSQLStatement");
  // Both the target and the argument are views. Copy reads the statement behind the argument and
  // takes its FromClause.
  EXPECT_TRUE(to->Call("Copy", {Variant(QueryInterface(from, "IQdSQLStatement"))}).ToBool());
  EXPECT_EQ(to->Get("FromClause").ToString(), "[T]");
}

TEST_F(InterfaceViewsTest, QueryInterfaceErrors) {
  struct Case {
    const char* progId;
    const char* interfaceName;
    int32_t error;
  };
  // An interface the class does not implement gives error 13. A name that is no interface,
  // including the empty string, gives error 5.
  const Case cases[] = {
      {"QdSQL10.CQdExpression", "IQdCondExpressionCol", 13},
      {"QdSQL10.CQdExpressionCol", "IQdCondExpression", 13},
      {"QdSQL10.CQdParameterSolver", "IQdSerializable", 13},
      {"QdSQL10.CQdSQLStatement", "IQdParameterSolver", 13},
      {"QdSQL10.CQdExpression", "IQdSQLStatement", 13},
      {"QdSQL10.CQdExpression", "IQdExpression", 5},
      {"QdSQL10.CQdParameterSolver", "", 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.progId) + " as " + c.interfaceName);
    Ref<Object> object = CreateObject(c.progId);
    EXPECT_EQ(ErrorNumberOf([&] { QueryInterface(object, c.interfaceName); }), c.error);
  }
  // A null object fails with a third number, 424, before any name is looked up.
  EXPECT_EQ(ErrorNumberOf([] { QueryInterface(nullptr, "IQdSerializable"); }), 424);
  // A view reaches the other interfaces of its object, not only its own.
  Ref<Object> condition = QueryInterface(CreateObject("QdSQL10.CQdExpression"), "IQdCondExpression");
  // ToString keeps its slot id 4 from the slot-order test when it is reached from another view.
  EXPECT_EQ(QueryInterface(condition, "IQdSerializable")->FindMember("ToString"), 4);
  // The object behind the view still refuses an interface it lacks.
  EXPECT_EQ(ErrorNumberOf([&] { QueryInterface(condition, "IQdCondExpressionCol"); }), 13);
}

TEST_F(InterfaceViewsTest, ScriptCallsThroughAViewWithByReferenceArgument) {
  MakeCollections();
  Ref<vbs::ScriptControl> script(new vbs::ScriptControl);
  script->SetLanguage("VBScript");
  // The script is given the views, not the collections, so its calls go through the interface
  // slots.
  script->AddObject("target", QueryInterface(target, "IQdCondExpressionCol"));
  script->AddObject("source", QueryInterface(source, "IQdCondExpressionCol"));
  script->AddCode(
      "Function Append()\n"
      "  Dim linking : linking = \"\"\n"
      "  target.AppendExternalCol source, linking\n"
      "  Append = linking & \"|\" & target.Count & \"|\" & target.GetMaxRow & \"|\" & target.Item(5).FieldName\n"
      "End Function\n");
  // "Or" is the written-back connective, and Count is 4 + 2 = 6. The largest row is 6 because
  // source rows 1 and 2 moved to 5 and 6. Item(5) returns the copied condition, so the script can
  // read its own FieldName "F1".
  EXPECT_EQ(script->Run("Append", {}).ToString(), "Or|6|6|F1");
}

}  // namespace
}  // namespace qd::testing
