// Field-value parameter tags: extraction (greedy, ignoring case) and
// replacement (case-sensitive, literal).
#include <gtest/gtest.h>

#include "host/utilities.h"
#include "platform/automation/safe_array.h"
#include "platform/scripting/dictionary.h"
#include "qdsql10/conditions/parameter_solver.h"
#include "tests/support/common_fixture.h"

namespace qd::testing {
namespace {

// Nothing or a non-object yields no keys, so a failed Extract compares as an empty list.
std::vector<std::string> KeysOf(const Variant& dictionary) {
  std::vector<std::string> out;
  if (!dictionary.IsObject() || dictionary.IsNothing()) return out;
  Variant keys = dictionary.AsObject()->Call("Keys");
  if (keys.IsArray())
    for (const Variant& k : keys.AsArray()->Elements()) out.push_back(k.ToString());
  return out;
}

// Builds a scripting Dictionary from text pairs so it can be passed to Replace as a Variant.
Variant Values(std::initializer_list<std::pair<const char*, const char*>> items) {
  auto d = MakeRef<scripting::Dictionary>();
  for (auto [k, v] : items) d->Add(Variant(k), Variant(v));
  return Variant(d);
}

class ParameterSolverTest : public CommonFixture {};

TEST_F(ParameterSolverTest, Extract) {
  struct Case {
    Variant source;
    std::vector<std::string> keys;
  };
  // Tag names match in any case. Two tags in one string match from the first opening to the last
  // closing tag, giving one long key. Array elements are each scanned and empty elements skipped,
  // while empty text and a number give no keys.
  const Case cases[] = {
      {Variant("<ValOfField>12</ValOfField>"), {"12"}},
      {Variant("<VALOFFIELD>12</VALOFFIELD>"), {"12"}},
      {Variant("<ValOfField>1</ValOfField> and <ValOfField>2</ValOfField>"),
       {"1</ValOfField> and <ValOfField>2"}},  // greedy
      {Variant::MakeArray({Variant("<ValOfField>3</ValOfField>"), Variant(), Variant("<ValOfField>4</ValOfField>")}),
       {"3", "4"}},
      {Variant(""), {}},
      {Variant(12), {}},
  };
  CQdParameterSolver solver;
  for (const Case& c : cases) {
    // Even with nothing found the result is a dictionary object, never Nothing or Empty.
    Variant found = solver.Extract(c.source, 1);
    ASSERT_TRUE(found.IsObject()) << ToText(c.source);
    EXPECT_EQ(KeysOf(found), c.keys) << ToText(c.source);
  }
  // Mode 2 finds nothing in a tag that mode 1 extracts.
  EXPECT_TRUE(KeysOf(solver.Extract(Variant("<ValOfField>5</ValOfField>"), 2)).empty());
}

TEST_F(ParameterSolverTest, Replace) {
  struct Case {
    std::string source;
    Variant values;
    std::string expected;
  };
  // Replacement needs the tag's exact case, so the lower-case tag is left as is. A key must equal
  // the whole tag content: "." does not match "1". "$&", "$1" and the backslash are copied
  // literally.
  const Case cases[] = {
      {"<valoffield>12</valoffield>", Values({{"12", "High"}}), "<valoffield>12</valoffield>"},
      {"<ValOfField>12</ValOfField>", Values({{"12", "High"}}), "High"},
      {"<ValOfField>1</ValOfField>-<ValOfField>2</ValOfField>", Values({{"1", "a"}, {"2", "b"}}), "a-b"},
      // Keys and values are data, not pattern or replacement syntax.
      {"<ValOfField>1</ValOfField>", Values({{".", "x"}}), "<ValOfField>1</ValOfField>"},
      {"<ValOfField>1</ValOfField>", Values({{"1", "$& $1 \\"}}), "$& $1 \\"},
  };
  CQdParameterSolver solver;
  for (const Case& c : cases) EXPECT_EQ(ToText(solver.Replace(Variant(c.source), c.values, 1)), c.expected);

  // Elements that are not text, like 5, pass through unchanged.
  Variant array = solver.Replace(Variant::MakeArray({Variant("<ValOfField>1</ValOfField>"), Variant(5)}),
                                 Values({{"1", "one"}}), 1);
  ASSERT_TRUE(array.IsArray());
  EXPECT_EQ(array.AsArray()->Elements().at(0).ToString(), "one");
  EXPECT_EQ(array.AsArray()->Elements().at(1).ToLong(), 5);
  // Values that are not a dictionary make the result Empty.
  EXPECT_TRUE(solver.Replace(Variant("x"), Variant("not a dictionary"), 1).IsEmpty());

  // A two-dimensional input keeps its shape and bounds.
  Ref<SafeArray> grid = SafeArray::Create({{1, 2}, {0, 3}});
  grid->At({1, 2}) = Variant("<ValOfField>1</ValOfField>");
  grid->At({2, 0}) = Variant(7);
  Variant shaped = solver.Replace(Variant(grid), Values({{"1", "one"}}), 1);
  ASSERT_TRUE(shaped.IsArray());
  ASSERT_EQ(shaped.AsArray()->Dimensions(), 2);
  EXPECT_EQ(shaped.AsArray()->LBound(1), 1);
  EXPECT_EQ(shaped.AsArray()->UBound(2), 2);
  EXPECT_EQ(shaped.AsArray()->At({1, 2}).ToString(), "one");
  EXPECT_EQ(shaped.AsArray()->At({2, 0}).ToLong(), 7);
  // The input array is left unchanged, so Replace writes into a new array.
  EXPECT_EQ(grid->At({1, 2}).ToString(), "<ValOfField>1</ValOfField>");
}

TEST_F(ParameterSolverTest, GetDefinition) {
  CQdParameterSolver solver;
  EXPECT_EQ(solver.GetDefinition(Variant(12), 1), "<ValOfField>12</ValOfField>");
  // Null gives a tag with nothing inside it.
  EXPECT_EQ(solver.GetDefinition(Variant::Null(), 1), "<ValOfField></ValOfField>");
  // Mode 2 returns the bare value, with no tag around it.
  EXPECT_EQ(solver.GetDefinition(Variant(12), 2), "12");
  // A mode-1 definition extracts back to its own value.
  EXPECT_EQ(KeysOf(solver.Extract(Variant(solver.GetDefinition(Variant(12), 1)), 1)), std::vector<std::string>{"12"});
}

}  // namespace
}  // namespace qd::testing
