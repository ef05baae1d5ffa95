/*
 * Tests the variant array routines: appending and growing, membership without case, concatenation,
 * sorting with companion arrays, serialization, and the CQdArrayMgr difference and comparison
 * methods. Array builds the inputs, and Texts turns each result into one string that can be
 * compared. The fixture captures the application log, so the last test can check each failure's
 * message in order.
 */
#include "common/array_manager.h"

#include <algorithm>
#include <random>
#include <vector>

#include "common/cqd_array_mgr.h"
#include "platform/automation/safe_array.h"
#include "tests/support/common_fixture.h"

namespace qd {
namespace {

using testing::CommonFixture;
using ArrayManagerTest = CommonFixture;

Variant Array(std::vector<Variant> items) { return Variant(SafeArray::FromVector(std::move(items))); }

// The elements as texts ("<E>" for Empty), or "not an array".
std::string Texts(const Variant& v) {
  // A Null element prints as an empty field, so "(a,b,)" below ends in a Null. A non-array Empty
  // variant prints as "Empty", which keeps it apart from an empty array.
  if (!v.IsArray()) return v.IsEmpty() ? "Empty" : "not an array";
  std::string out;
  for (const Variant& e : v.AsArray()->Elements()) {
    if (!out.empty()) out += ",";
    out += e.IsEmpty() ? "<E>" : e.IsNull() ? "" : e.ToString();
  }
  return "(" + out + ")";
}

TEST(ArrayLibraryTest, AddElementGrowsOnce) {
  Variant unset;
  // An unset variant becomes a one-element array, and the index 5 does not pad it with empty
  // places.
  EXPECT_TRUE(QdArrMgr_AddElement(unset, Variant("x"), 5, 0));
  EXPECT_EQ(Texts(unset), "(x)");

  Variant ab = Array({"a", "b"});
  QdArrMgr_AddElementToArray(ab, Variant("c"), -1);
  EXPECT_EQ(Texts(ab), "(a,b,c)");

  Variant grown = Array({"a"});
  QdArrMgr_AddElement(grown, Variant("b"), -1, 3);  // reserves three empty places beyond
  EXPECT_EQ(Texts(grown), "(a,b,<E>,<E>,<E>)");
  // Index 2 lies inside the five places made by the previous call, so the value overwrites the
  // first reserved Empty and the size stays at five.
  QdArrMgr_AddElement(grown, Variant("c"), 2, 3);  // within the bounds: no growth
  EXPECT_EQ(Texts(grown), "(a,b,c,<E>,<E>)");
}

TEST(ArrayLibraryTest, MembershipByTextWithoutCase) {
  int32_t index = 7;
  EXPECT_TRUE(QdArrMgr_IsValueInArray("ABC", Array({"x", "abc"}), index, 0));
  EXPECT_EQ(index, 1);
  // An empty value does not match the Empty element, and the miss sets the index to -1 over its
  // previous value.
  EXPECT_FALSE(QdArrMgr_IsValueInArray("", Array({Variant(), "a"}), index, 0));
  EXPECT_EQ(index, -1);
  // The last argument is the start position. Starting at 1 skips the number 10 at position 0,
  // passes the Null and finds the text "10" at 2.
  EXPECT_TRUE(QdArrMgr_Exists(Array({Variant(10), Variant::Null(), "10"}), Variant("10"), index, 1));
  EXPECT_EQ(index, 2);
  EXPECT_FALSE(QdArrMgr_Exists(Variant("abc"), Variant("abc"), index, 0));

  EXPECT_FALSE(QdArrMgr_IsValid(Array({})));
  EXPECT_FALSE(QdArrMgr_IsValid(Variant::Null()));
  EXPECT_TRUE(QdArrMgr_IsValid(Array({Variant()})));
  EXPECT_TRUE(QdArrMgr_GetElement(Array({"a"}), 1).IsNull());
  EXPECT_TRUE(QdArrMgr_GetElement(Variant(3), 0).IsNull());
}

TEST(ArrayLibraryTest, UnionAndConcatenation) {
  struct Case {
    Variant a, b;
    const char* simple;
    const char* unique;
  };
  const Case cases[] = {
      {Array({"a", "B"}), Array({"b", "c"}), "(a,B,b,c)", "(a,B,c)"},
      {Array({"a", "", "A"}), Array({"", "x"}), "(a,,A,,x)", "(a,,,x)"},  // empty texts are all kept
      {Array({}), Array({"x"}), "(x)", "(x)"},
      {Array({"x"}), Variant(5), "(x)", "(x)"},
      {Variant(), Variant(), "Empty", "()"},
  };
  // The unique form drops a later element that equals an earlier one without case, but it keeps
  // every empty text. Two Empty inputs give Empty from the simple form and an empty array from the
  // unique one.
  for (const Case& c : cases) {
    EXPECT_EQ(Texts(QdArrMgr_Concatenate(c.a, c.b, false)), c.simple) << c.simple;
    EXPECT_EQ(Texts(QdArrMgr_Concatenate(c.a, c.b, true)), c.unique) << c.unique;
  }

  Variant target = Array({"a"});
  // Elements already in the target without case are skipped: "A" because of "a", and the second
  // "b" because of the first.
  Variant result = QdArrMgr_Add(Array({"A", "b", "b", Variant::Null()}), target);
  EXPECT_EQ(Texts(result), "(a,b,)");  // cut to the last used place
  EXPECT_EQ(Texts(target), "(a,b,)");
}

TEST(ArrayLibraryTest, SortCarriesCompanions) {
  Variant keys = Array({Variant(3), Variant(1), Variant(2)});
  Variant names = Array({"c", "a", "b"});
  Variant ignored("not an array");
  int32_t first = -1, last = -1;
  // Passing -1 for both bounds sorts the whole array and writes back the bounds used, 0 and 2. The
  // non-array companion is skipped.
  QdArrMgr_SortArray(keys, first, last, {&names, &ignored});
  EXPECT_EQ(Texts(keys), "(1,2,3)");
  EXPECT_EQ(Texts(names), "(a,b,c)");
  EXPECT_EQ(first, 0);
  EXPECT_EQ(last, 2);

  // Texts compare by character codes; a companion moves with its key.
  std::mt19937 random(42);
  // Two hundred random two-letter words get their original positions as a companion. After
  // sorting, each position must still point to the word now in its place.
  std::vector<Variant> words, positions;
  for (int i = 0; i < 200; ++i) {
    words.emplace_back(std::string(1, static_cast<char>('A' + random() % 26)) + static_cast<char>('a' + random() % 26));
    positions.emplace_back(i);
  }
  Variant sorted = Array(words), companion = Array(positions);
  first = last = -1;
  QdArrMgr_SortArray(sorted, first, last, {&companion});
  const auto& s = sorted.AsArray()->Elements();
  const auto& p = companion.AsArray()->Elements();
  for (size_t i = 0; i < s.size(); ++i) {
    if (i > 0) {
      EXPECT_LE(s[i - 1].AsString(), s[i].AsString());
    }
    EXPECT_EQ(s[i].AsString(), words[p[i].AsLong()].AsString());
  }

  Variant part = Array({Variant(9), Variant(5), Variant(1), Variant(0)});
  first = 1, last = 2;
  // Only positions 1 and 2 are sorted, so 9 and 0 stay where they are.
  QdArrMgr_SortArray(part, first, last);
  EXPECT_EQ(Texts(part), "(9,1,5,0)");
}

TEST(ArrayLibraryTest, SerializeToString) {
  Variant items = Array({"a b", "c"});
  // With the third argument true, the space inside an element becomes %20 and the elements are
  // joined by a comma, not by the given space.
  EXPECT_EQ(QdArrMgr_SerializeToString(items, " ", true, "", Variant()), "a%20b,c");
  EXPECT_EQ(QdArrMgr_SerializeToString(items, ";", false, "'%1'", Variant()), "'a b';'c'");
  Variant replace = Array({Array({" ", "_"})});
  // The replace list holds pairs; here each space becomes an underscore. The Null gives an empty
  // field, and the number prints as 2.
  EXPECT_EQ(QdArrMgr_SerializeToString(Array({"a b", Variant::Null(), Variant(2)}), "|", false, "", replace), "a_b||2");
  EXPECT_EQ(QdArrMgr_SerializeToString(Array({}), ",", false, "", Variant()), "");
}

TEST_F(ArrayManagerTest, DifferenceAndSameElements) {
  CQdArrayMgr manager;
  struct Case {
    Variant a, b;
    const char* expected;
  };
  const Case cases[] = {
      {Array({"a", "b", "a"}), Array({"B"}), "(a)"},
      {Array({"a", "", ""}), Array({"x"}), "(a,,)"},  // empty texts never match
      {Array({"a"}), Array({"A"}), "Empty"},          // nothing left: not an array
      {Array({"a"}), Array({}), "(a)"},
      {Variant(), Array({"a"}), "Empty"},
  };
  // Difference keeps the elements of the first array that are missing from the second, compared
  // without case. It keeps only one of repeated equal texts but every empty text, and it returns
  // Empty rather than an empty array when nothing is left.
  for (const Case& c : cases) EXPECT_EQ(Texts(manager.Difference(c.a, c.b)), c.expected) << c.expected;

  // The second array may hold extra elements, but every element of the first must appear in it
  // without case. This holds trivially for an empty first array.
  EXPECT_TRUE(manager.SameElements(Array({"A", Variant(1)}), Array({Variant(1), "a", "extra"})));
  EXPECT_TRUE(manager.SameValuesInArray(Array({}), Array({"x"})));
  EXPECT_FALSE(manager.SameElements(Array({"a", "b"}), Array({"a"})));
  EXPECT_FALSE(manager.SameElements(Array({"a"}), Variant("a")));
}

TEST_F(ArrayManagerTest, FailuresAreReportedWithTheirOwnMessages) {
  int32_t index = 0;
  Variant shifted(SafeArray::FromVector({Variant("a")}, 1));
  // The array starts at lower bound 1, so a start of 0 falls below it and raises, which also
  // writes the first event.
  EXPECT_THROW(QdArrMgr_Exists(shifted, Variant("a"), index, 0), AutomationError);  // start below the lower bound
  EXPECT_EQ(QdArrMgr_Concatenate(Variant(), Variant(), false).Type(), VarType::Empty);
  auto events = Events();
  ASSERT_EQ(events.size(), 2u);
  EXPECT_TRUE(events[0].text.starts_with(".Exists\tError: #9\t")) << events[0].text;
  EXPECT_EQ(events[1], (os::CapturedEvent{QdEventWarning,
                                          ".QdArrMgr_SimpleConcatenate - neither varArray1 or varArray2 are arrays"}));

  os::ClearCapturedApplicationEvents();
  {
    // The manager lives in its own block so that its destructor writes the terminating event
    // before the events are read.
    CQdArrayMgr manager;
    EXPECT_EQ(manager.Concatenate(Variant(), Variant(), false).Type(), VarType::Empty);
    Variant target = shifted;
    EXPECT_THROW(manager.Add(Array({"x"}), target), AutomationError);
  }
  events = Events();
  ASSERT_EQ(events.size(), 4u);
  EXPECT_EQ(events[0].text, "'CQdArrayMgr' instance 0 created");
  EXPECT_EQ(events[1].text, ".Concatenate - neither varArray1 or varArray2 are arrays");
  EXPECT_TRUE(events[2].text.starts_with("CQdArrayMgr.Add @Line#30\t")) << events[2].text;
  EXPECT_EQ(events[3].text, "'CQdArrayMgr' instance 0 is terminating");
}

}  // namespace
}  // namespace qd
