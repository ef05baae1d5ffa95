// WHERE text: parentheses and connectors from the levels of the conditions,
// conditions that drop out, and the solver's rewriting of single conditions.
#include "engine_fixture.h"
#include "host/utilities.h"
#include "platform/scripting/dictionary.h"
#include "qdsql10/conditions/expression_col.h"
#include "qdsql10/conditions/expression_solver.h"
#include "qdsql10/engine/sql_expression_ext.h"
#include "qdsql10/engine/where_text.h"
#include "qdsql10/macros/macro_collection.h"

namespace qd::testing {
namespace {

// A condition already solved to "<letter> = <n>", or dropped ("-5555").
struct Row {
  // Written as ModifiedFieldName, so it is the left side of the printed condition.
  const char* letter;
  // A drop in level from one row to the next closes groups in the WHERE text.
  int32_t level;
  // A value of 1 opens a parenthesis before this row, holding it and the deeper rows that follow,
  // as in "( A = 1 ...".
  int32_t child;
  // The connector written after this condition; the cases leave it empty or ignored on the last
  // row.
  const char* andOr;
  // When true, the value becomes "-5555" instead of the row number.
  bool dropped = false;
};

// Rows are numbered from 1 in list order, and each row's value is its own number. So
// {{"A",...},{"B",...}} prints "A = 1" and "B = 2", which makes it plain in the WHERE text which
// row survived.
Ref<CQdExpressionCol> Solved(std::initializer_list<Row> rows) {
  auto col = MakeRef<CQdExpressionCol>();
  int32_t n = 0;
  for (const Row& r : rows) {
    auto e = MakeRef<CQdExpression>();
    e->Row = ++n;
    e->Level = r.level;
    e->Child = r.child;
    e->AndOr = r.andOr;
    e->ModifiedFieldName = r.letter;
    e->ModifiedOperator = "=";
    e->ModifiedValue = r.dropped ? "-5555" : std::to_string(n);
    col->AddExternal(e);
  }
  return col;
}

// No members of its own; NewEngine comes from EngineFixture.
class WhereClauseTest : public EngineFixture {};

TEST_F(WhereClauseTest, ParenthesesAndConnectors) {
  struct Case {
    const char* name;
    Ref<CQdExpressionCol> rows;
    std::string where;
  };
  // The expected texts fix these rules. A connector follows its own condition, so a group closed
  // by a level drop is followed by its last row's connector (C's AND in "A B C D"). A group still
  // open at the end is closed. A trailing connector is dropped in any letter case. A dropped row
  // takes its connector along, and a group whose rows all drop loses its parentheses. A level drop
  // with no open group writes no ")". A connector such as "AND 1=1 OR" comes out as AND.
  const Case cases[] = {
      {"one condition", Solved({{"A", 0, 0, "AND"}}), "A = 1 "},
      {"A B C D", Solved({{"A", 0, 1, "AND"}, {"B", 1, 0, "OR"}, {"C", 1, 0, "AND"}, {"D", 0, 0, ""}}),
       "( A = 1 AND B = 2 OR C = 3  ) AND D = 4 "},
      {"group open at the end", Solved({{"A", 0, 1, "AND"}, {"B", 1, 0, "OR"}}), "( A = 1 AND B = 2  )"},
      {"lower-case or at the end", Solved({{"A", 0, 0, "AND"}, {"B", 0, 0, "or"}}), "A = 1 AND B = 2 "},
      {"nested groups", Solved({{"A", 0, 1, "OR"}, {"B", 1, 1, "AND"}, {"C", 2, 0, "OR"}, {"D", 0, 0, ""}}),
       "( A = 1 OR (  B = 2 AND C = 3  ) ) OR D = 4 "},
      {"last of a group dropped",
       Solved({{"A", 0, 1, "AND"}, {"B", 1, 0, "OR"}, {"C", 1, 0, "AND", true}, {"D", 0, 0, ""}}),
       "( A = 1 AND B = 2  ) OR D = 4 "},
      {"whole group dropped",
       Solved({{"X", 0, 0, "AND"}, {"A", 0, 1, "OR", true}, {"B", 1, 0, "OR", true}, {"D", 0, 0, ""}}),
       "X = 1 AND D = 4 "},
      {"first dropped", Solved({{"A", 0, 1, "AND", true}, {"B", 1, 0, "OR"}, {"C", 0, 0, ""}}),
       "(  B = 2  ) OR C = 3 "},
      {"every condition dropped", Solved({{"A", 0, 1, "AND", true}, {"B", 1, 0, "", true}}), ""},
      {"closing below the top", Solved({{"A", 1, 0, "AND"}, {"B", 0, 0, ""}}), "A = 1 AND B = 2 "},
      {"connector that is not AND or OR", Solved({{"A", 0, 0, "AND 1=1 OR"}, {"B", 0, 0, ""}}), "A = 1 AND B = 2 "},
  };
  auto engine = NewEngine();
  engine->ChoiceFieldsByValue_Where(false);
  for (const Case& c : cases) {
    std::string where = engine->GetWhere(Variant(c.rows));
    EXPECT_EQ(where, c.where) << c.name;
    // Besides the exact text, every case must balance its parentheses, dropped groups included.
    EXPECT_EQ(std::count(where.begin(), where.end(), '('), std::count(where.begin(), where.end(), ')')) << c.name;
  }
}

// Input that is not a condition collection yields "" and is logged. An empty collection also
// yields "", but without reaching GetWhereFromExpressions.
TEST_F(WhereClauseTest, GetWhereWithoutConditions) {
  auto engine = NewEngine();
  EXPECT_EQ(engine->GetWhere(Variant("not a definition")), "");
  EXPECT_TRUE(Logged("CQdSQLEngine.GetWhere, No oExpressions object"));
  // Clears the captured events so the check below sees only what the second call logs.
  os::ClearCapturedApplicationEvents();
  EXPECT_EQ(engine->GetWhere(Variant(MakeRef<CQdExpressionCol>())), "");
  EXPECT_FALSE(Logged("GetWhereFromExpressions"));
}

// PrintRows is empty before Init. Afterwards it writes one line per row: index, field name,
// operator, value and connector. Below that comes a tab-indented line with the field ID, level and
// parent, as the expected text shows for field 12 at level 1.
TEST_F(WhereClauseTest, PrintRows) {
  auto col = MakeRef<CQdExpressionCol>();
  col->Add(12, "=", Variant("Open"), "AND");
  col->Item(0)->FieldName = "Status";
  col->Item(0)->Level = 1;
  CQdSQLExpressionExt ext;
  EXPECT_EQ(ext.PrintRows(), "");
  ext.Init(col);
  EXPECT_EQ(ext.PrintRows(), "0: Status=Open AND\r\n\tField ID:12, Level:1, Parent:0\r\n");
}

// A macro whose script is replaced by a fixed answer.
class FixedMacro : public CQdMacro {
 public:
  // The macro is found by the name set through Name(); no script is run.
  FixedMacro(std::string name, std::string result, std::string writesValue = "")
      : result_(std::move(result)), writesValue_(std::move(writesValue)) {
    Name(std::move(name));
  }
  // Ignores the first and third arguments. When writesValue_ is set and the second argument holds
  // a CQdExpression, it writes ModifiedValue the way a script macro can. It always returns
  // result_.
  Variant Expand(const Variant&, const Variant& oExpression, const Variant&) override {
    if (!writesValue_.empty())
      if (auto* e = dynamic_cast<CQdExpression*>(oExpression.AsObject())) e->ModifiedValue = writesValue_;
    return Variant(result_);
  }

 private:
  // result_ is what Expand returns; an empty writesValue_ leaves the condition untouched.
  std::string result_, writesValue_;
};

class SolverTest : public EngineFixture {
 protected:
  // Fields 2, 3 and 4 carry data types that the cases treat as a number, a date and a choice read
  // from tblStatus. Field 1 keeps the default type that the cases quote as text.
  void SetUp() override {
    EngineFixture::SetUp();
    AddField({1, "tblDts", "tTitle"});
    AddField({2, "tblDts", "nCount", 32, 0, "", 3});
    AddField({3, "tblDts", "dDue", 32, 0, "", 8});
    AddField({4, "tblDts", "nStatus", 32, 0, "", 103, "tblStatus", 32});
    macros_ = MakeRef<CQdMacroCollection>();
    macros_->Add(MakeRef<FixedMacro>("<Me>", "[tblUser].[tName]"));
    macros_->Add(MakeRef<FixedMacro>("<Writes>", "ignored", "(SELECT 1)"));
    macros_->Add(MakeRef<FixedMacro>("<InOp>", "IN"));
    engine_ = MakeRef<CQdSQLEngine>();
    // GetFrom runs before the solver takes engine_->Fields(), so the solver gets the engine's
    // field set as it stands after the FROM clause is built.
    engine_->Initialize(stores_, fields_, 2, Ref<Object>(macros_));
    engine_->GetFrom(Ids({1, 2, 3, 4}));
    solver_ = MakeRef<CQdExpressionSolver>();
    solver_->Initialize(engine_->Fields(), 2, stores_, macros_);
  }
  // Each call solves a new expression with an empty arguments dictionary, so no history or earlier
  // rewrite carries over. A non-empty name is set as FieldName; valueType goes through
  // ValueType().
  std::string Solve(int32_t field, const std::string& op, const std::string& value, bool byValue = false,
                    const std::string& name = "", int32_t valueType = 0) {
    auto e = MakeRef<CQdExpression>();
    e->FieldID = field;
    e->FieldName = name;
    e->Operator = op;
    e->Value = value;
    e->ValueType(valueType);
    auto arguments = MakeRef<scripting::Dictionary>();
    return solver_->Solve(*e, byValue, Variant(arguments));
  }
  Ref<CQdMacroCollection> macros_;
  Ref<CQdSQLEngine> engine_;
  Ref<CQdExpressionSolver> solver_;
};

TEST_F(SolverTest, ConstantsAndSpecialOperators) {
  struct Case {
    int32_t field;
    const char* op;
    const char* value;
    std::string sql;
  };
  // The Contains cases show that Like patterns get no N prefix, while "=" on text does. A date
  // field is compared through CONVERT style 111 against an ODBC {d ...} literal. Between's
  // lower-case "and" is written as AND, and "null" as NULL.
  const Case cases[] = {
      {1, "Contains", "O'Brien", "[tblDts].[tTitle] Like '%O''Brien%'"},
      {1, "=", "O'Brien", "[tblDts].[tTitle] = N'O''Brien'"},
      {3, "Contains", "2024-01-31", "CONVERT(VARCHAR, [tblDts].[dDue] , 111) Like {d '2024-01-31' }"},
      {2, "In", "(1, 2)", "[tblDts].[nCount] In (1, 2)"},
      {2, "=", "7", "[tblDts].[nCount] = 7"},
      {2, "Between", "1 and 5", "[tblDts].[nCount] Between 1 AND 5"},
      {2, "Is Not", "null", "[tblDts].[nCount] Is Not NULL"},
      {1, "=", "<Me>", "[tblDts].[tTitle] = N'[tblUser].[tName]'"},  // a macro value is formatted as the field's
      {2, "=", "<Writes>", "[tblDts].[nCount] = (SELECT 1)"},        // what a macro writes is used as it is
      {2, "<InOp>", "(1, 2)", "[tblDts].[nCount] IN (1, 2)"},        // checked against the operator it gives
      {99, "=", "x", "[Loose] = 'x'"},  // a field outside the working set: bracketed name, quoted text
  };
  // Field 99 is outside the working set, so it is given the name "Loose". The other cases pass an
  // empty name and let the field ID choose.
  for (const Case& c : cases)
    EXPECT_EQ(Solve(c.field, c.op, c.value, false, c.field == 99 ? "Loose" : ""), c.sql) << c.op << " " << c.value;
  // A field name that is a macro wins over the field ID.
  EXPECT_EQ(Solve(1, "=", "5", false, " <Me> "), "[tblUser].[tName] = N'5'");
}

// The history recordset is placed in the arguments under key 4. Its one row names field 2 as
// modified, so a condition on field 2 solves to the true "-1 = -1" and one on field 1 to the false
// "-1 = 0".
TEST_F(SolverTest, UpdateComparesMinusOneWithTheHistory) {
  auto history = MakeRef<ado::Recordset>();
  history->AppendField("nModifiedDtsFieldID", ado::adInteger);
  history->Open(Variant(), Variant());
  history->AddNew();
  history->SetValue(0, Variant(2));
  history->Update();
  auto e = MakeRef<CQdExpression>();
  e->FieldID = 2;
  e->Operator = "update";
  auto arguments = MakeRef<scripting::Dictionary>();
  arguments->Add(Variant(4), Variant(history));
  EXPECT_EQ(solver_->Solve(*e, false, Variant(arguments)), "-1 = -1");
  // The Modified members are emptied so the same expression is solved afresh for field 1.
  e->FieldID = 1, e->ModifiedFieldName.clear(), e->ModifiedOperator.clear(), e->ModifiedValue.clear();
  EXPECT_EQ(solver_->Solve(*e, false, Variant(arguments)), "-1 = 0");
  EXPECT_FALSE(history->Eof());                 // the filter was cleared
  // With no history in the arguments, an Update condition is never true.
  EXPECT_EQ(Solve(2, "Update", ""), "-1 = 0");  // no history
}

// A condition already rewritten with the "-5555" value is dropped (empty text) unless byValue is
// true, in which case it is written as it stands.
TEST_F(SolverTest, NoChoiceDropsTheConditionUnlessComparedByValue) {
  auto e = MakeRef<CQdExpression>();
  e->ModifiedFieldName = "[x]";
  e->ModifiedOperator = "=";
  e->ModifiedValue = "-5555";
  EXPECT_EQ(solver_->Solve(*e, false, Variant::Nothing()), "");
  EXPECT_EQ(solver_->Solve(*e, true, Variant::Nothing()), "[x] = -5555");
}

// Value type 3 reads the value as a field ID. "1" finds field 1 (tTitle), and nothing is reported.
// "42" is not in the set, so the number is kept and one message naming FieldName ("Count") is
// added.
TEST_F(SolverTest, SecondFieldMissingKeepsTheValueAndTellsTheHost) {
  // Emptied first so the counts below reflect only these two calls.
  MessageList().Clear();
  EXPECT_EQ(Solve(2, ">", "1", false, "Count", 3), "[tblDts].[nCount] > [tblDts].[tTitle]");
  EXPECT_EQ(MessageList().Count(), 0);
  EXPECT_EQ(Solve(2, ">", "42", false, "Count", 3), "[tblDts].[nCount] > 42");
  ASSERT_EQ(MessageList().Count(), 1);
  EXPECT_EQ(MessageList().Item(0), "The field 'Count' was not found in the set of fields.");
}

TEST_F(SolverTest, HostileTextStaysInsideItsLiteral) {
  struct Case {
    int32_t field;
    const char* op;
    const char* value;
    std::string sql;  // "-1 = 0" when the condition cannot be written safely
  };
  // On the number field, any value, operator or In list that is not plain numbers is refused as
  // "-1 = 0". On the text field, the value ends up inside one quoted literal with inner quotes
  // doubled. A value already wrapped in single quotes is unwrapped and requoted. Between splits
  // only at the first AND.
  const Case cases[] = {
      {2, "=", "1 OR 1=1", "-1 = 0"},  // on a number field only a number is a value
      {2, "=", "1; DROP TABLE tblDts", "-1 = 0"},
      {1, "=", "1 OR 1=1", "[tblDts].[tTitle] = N'1 OR 1=1'"},
      {1, "=", "'a' OR 'b'='b'", "[tblDts].[tTitle] = '''a'' OR ''b''=''b'''"},
      {1, "=", "'ok'", "[tblDts].[tTitle] = N'ok'"},  // an already quoted text stays
      {2, "In", "(1) OR (1=1)", "-1 = 0"},
      {2, "In", "(SELECT nID FROM tblDts)", "-1 = 0"},
      {2, "= 1 OR 1", "1", "-1 = 0"},
      {2, "; DROP TABLE tblDts; --", "1", "-1 = 0"},
      {2, "Is", "NULL OR 1=1", "-1 = 0"},
      {2, "<InOp>", "(1) OR (1=1)", "-1 = 0"},
      {2, "Between", "1 AND 5 OR 1=1", "-1 = 0"},
      {1, "Between", "a AND b OR 1=1", "[tblDts].[tTitle] Between N'a' AND N'b OR 1=1'"},
      {99, "=", "x' OR 'a'='a", "[Loose] = 'x'' OR ''a''=''a'"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(Solve(c.field, c.op, c.value, false, c.field == 99 ? "Loose" : ""), c.sql) << c.op << " " << c.value;
  // A name outside the set has each "]" doubled inside brackets, so "x] = 1 OR [y" stays one
  // bracketed name.
  EXPECT_EQ(Solve(99, "=", "1", false, "x] = 1 OR [y"), "[x]] = 1 OR [y] = 1");
}

// A value that is not a date on a date field, or not a number on a number
// field, would be compared as a text: the condition is refused (-1 = 0) with a
// warning naming the row and the value, on every provider. Right values keep
// their SQL.
TEST_F(SolverTest, DatesAndNumbersNeverWidenACondition) {
  struct Case {
    int32_t field;
    const char* op;
    const char* value;
    std::string sql;
  };
  // Between may mix formats: a month/day/year bound is written in the same year-month-day literal
  // as the other, while a bound of bare digits is refused. A Like pattern on a date keeps its "%".
  // An empty value is refused.
  const Case cases[] = {
      {3, ">=", "2026-03-01", "CONVERT(VARCHAR, [tblDts].[dDue] , 111) >= {d '2026-03-01' }"},
      {3, "Between", "2026-03-01 And 3/31/2026",
       "CONVERT(VARCHAR, [tblDts].[dDue] , 111) Between {d '2026-03-01' } AND {d '2026-03-31' }"},
      {3, "Like", "2026-03%", "CONVERT(VARCHAR, [tblDts].[dDue] , 111) Like {d '2026-03%' }"},  // a pattern
      {2, "<", "12", "[tblDts].[nCount] < 12"},
      {3, "Between", "2026-03-01 And 20260331", "-1 = 0"},
      {3, "=", "not a date", "-1 = 0"},
      {3, "<", "", "-1 = 0"},
      {2, "<", "12abc", "-1 = 0"},
      {2, "Between", "1 And x", "-1 = 0"},
  };
  for (const Case& c : cases) {
    // Cleared per case so Logged can only match this case's warning.
    os::ClearCapturedApplicationEvents();
    EXPECT_EQ(Solve(c.field, c.op, c.value), c.sql) << c.op << " " << c.value;
    if (c.sql == "-1 = 0") {
      EXPECT_TRUE(Logged("Condition never true: value [")) << c.value;
    }
  }
  // Jet writes the same refusal.
  auto jet = MakeRef<CQdExpressionSolver>();
  // The same check through a solver set up with provider type 1 and no arguments.
  jet->Initialize(engine_->Fields(), 1, stores_, macros_);
  auto e = MakeRef<CQdExpression>();
  e->FieldID = 3, e->Operator = ">", e->Value = "12abc";
  EXPECT_EQ(jet->Solve(*e, false, Variant::Nothing()), "-1 = 0");
}

// A drop in level closes only the groups that are open: the work does not
// grow with the distance between the levels.
TEST(WhereTextTest, ClosingLevelsCostsNoMoreThanTheOpenGroups) {
  // Each case opens `open` groups, writes two conditions, then closes from `previous` to `level`;
  // `steps` is the work CloseLevels may report.
  struct Case {
    int32_t previous, level;
    size_t open;
    int64_t steps;
    const char* text;
  };
  // With no group open, a drop across the whole int32 range costs 0 steps and writes nothing. With
  // three open, a drop of 2 closes exactly two, leaving one "(" for a later close. A rise from 1
  // to 3 closes nothing. The second condition's empty connector leaves the text ending in a space.
  const Case cases[] = {
      {2147483647, -2147483647 - 1, 0, 0, "a AND b "},
      {2147483647, -2147483647 - 1, 1, 1, "( a AND b  )"},
      {3, 1, 1, 1, "( a AND b  )"},
      {3, 1, 3, 2, "( ( ( a AND b  ) )"},
      {1, 3, 1, 0, "( a AND b "},
  };
  for (const Case& c : cases) {
    WhereText where;
    // Each Open puts one "(" ahead of the conditions written below.
    for (size_t i = 0; i < c.open; ++i) where.Open(0);
    where.Condition(0, "a", "AND");
    where.Condition(1, "b", "");
    where.CloseLevels(c.previous, c.level);
    EXPECT_EQ(where.Steps(), c.steps) << c.previous << " " << c.level;
    EXPECT_EQ(where.Text(), c.text) << c.previous << " " << c.level;
  }
}

}  // namespace
}  // namespace qd::testing
