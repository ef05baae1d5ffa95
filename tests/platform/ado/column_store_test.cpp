/*
 * Checks that a ColumnStore of a given ADO type hands back each pushed value with its own type,
 * including Null, Empty and values of other types. It also checks that long texts spanning blocks,
 * and rows replaced with set or with Null, read back intact. Values are compared with Compare, and
 * only when they carry a value.
 */
#include "platform/ado/column_store.h"

#include <gtest/gtest.h>

namespace qd::ado {
namespace {

TEST(ColumnStoreTest, KeepsEveryValueItIsGiven) {
  struct Case {
    int type;
    std::vector<Variant> values;
  } cases[] = {
      {adInteger,
       {Variant(7), Variant::Null(), Variant(), Variant(-2147483647 - 1), Variant("text in a number column")}},
      {adDouble, {Variant(0.1), Variant(1e300), Variant::Null(), Variant(3)}},
      {adVarWChar, {Variant("a"), Variant(""), Variant::Null(), Variant("\xC3\xA9t\xC3\xA9"), Variant(12)}},
      {adDate, {Variant::Date(45000.25), Variant::Null(), Variant("not a date")}},
      {adBoolean, {Variant(true), Variant(false), Variant::Null()}},
      {adCurrency, {Variant::Currency(-15000), Variant::Null()}},
      {adVariant, {Variant(1), Variant("x"), Variant::Null(), Variant::Date(1.5)}},
  };
  for (const Case& c : cases) {
    ColumnStore store(c.type);
    for (const Variant& v : c.values) store.push(v);
    ASSERT_EQ(store.size(), c.values.size());
    for (uint32_t i = 0; i < c.values.size(); ++i) {
      Variant got = store.get(i);
      EXPECT_EQ(got.Type(), c.values[i].Type()) << "type " << c.type << " row " << i;
      // Null and Empty hold nothing to compare, so only their type is checked for them.
      if (!got.IsNull() && !got.IsEmpty()) {
        EXPECT_EQ(Compare(got, c.values[i]), CompareResult::Equal) << "type " << c.type << " row " << i;
      }
    }
  }
}

TEST(ColumnStoreTest, TextsAcrossBlocksAndReplacedValues) {
  ColumnStore store(adLongVarWChar);
  std::vector<std::string> texts;
  for (int i = 0; i < 20000; ++i) texts.push_back("row " + std::to_string(i));
  // Two consecutive oversized texts check that one long text does not disturb where the next one
  // or the following short rows are read.
  texts[5000] = std::string(100000, 'x');  // longer than a block
  texts[5001] = std::string(70000, 'y');
  for (const std::string& t : texts) store.push(Variant(t));
  store.set(3, Variant("changed"));
  texts[3] = "changed";
  store.set(4, Variant::Null());
  for (uint32_t i = 0; i < texts.size(); ++i) {
    if (i == 4) {
      EXPECT_TRUE(store.get(i).IsNull());
      continue;
    }
    ASSERT_EQ(store.get(i).AsString(), texts[i]) << i;
  }
  // textLength must report the full 100000 characters for a text that did not fit in one block.
  EXPECT_EQ(store.textLength(5000), 100000u);
}

}  // namespace
}  // namespace qd::ado
