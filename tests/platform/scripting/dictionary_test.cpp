/*
 * Tests Dictionary's key order, how its keys compare, the text compare mode, the error numbers its
 * methods raise, and late-bound access through Invoke, Get and Call. Keys are Variants compared by
 * value across numeric subtypes, while strings and objects stay distinct keys.
 */
#include "platform/scripting/dictionary.h"

#include <gtest/gtest.h>

#include "platform/automation/safe_array.h"
#include "tests/support/error_number.h"

namespace qd::scripting {
namespace {

using testing::ErrorNumberOf;

std::vector<std::string> texts(const Variant& array) {
  std::vector<std::string> out;
  for (const Variant& v : array.AsArray()->Elements()) out.push_back(v.ToString());
  return out;
}

// Order follows insertion, not key value: removing 1 and then adding 2 puts 2 last, while renaming
// 3 to 30 keeps it first. Keys returns a zero-based array.
TEST(DictionaryTest, KeysAndItemsKeepInsertionOrderAcrossRemoveAndRename) {
  Ref<Dictionary> d = MakeRef<Dictionary>();
  d->Add(Variant(3), Variant("c"));
  d->Add(Variant(1), Variant("a"));
  d->Add(Variant("k"), Variant("x"));
  d->Remove(Variant(1));
  d->Add(Variant(2), Variant("b"));
  d->RenameKey(Variant(3), Variant(30));
  EXPECT_EQ(texts(d->Keys()), (std::vector<std::string>{"30", "k", "2"}));
  EXPECT_EQ(texts(d->Items()), (std::vector<std::string>{"c", "x", "b"}));
  EXPECT_EQ(d->Keys().AsArray()->LBound(), 0);
  EXPECT_EQ(d->Count(), 3);

  Ref<Enumerator> e = d->NewEnum();
  Variant key;
  std::vector<std::string> seen;
  while (e->Next(key)) seen.push_back(key.ToString());
  EXPECT_EQ(seen, (std::vector<std::string>{"30", "k", "2"}));
}

// The integer 1, a 16-bit 1 and the double 1.0 are one key, while the string "1" is another.
// Objects compare by identity, so a new empty dictionary is not found.
TEST(DictionaryTest, KeysCompareAsVariants) {
  Ref<Dictionary> d = MakeRef<Dictionary>();
  d->Add(Variant(1), Variant("long one"));
  EXPECT_TRUE(d->Exists(Variant(static_cast<int16_t>(1))));  // same number, other subtype
  EXPECT_TRUE(d->Exists(Variant(1.0)));
  EXPECT_FALSE(d->Exists(Variant("1")));  // text is another key
  d->Add(Variant("1"), Variant("text one"));
  d->Add(Variant("Key"), Variant(1));
  EXPECT_FALSE(d->Exists(Variant("KEY")));  // binary mode by default
  Ref<Dictionary> shared = MakeRef<Dictionary>();
  d->Add(Variant(shared), Variant("object"));
  EXPECT_TRUE(d->Exists(Variant(shared)));
  EXPECT_FALSE(d->Exists(Variant(MakeRef<Dictionary>())));
}

// Mode 1 makes lookups ignore case, for ä and ß words too. A key that duplicates an existing one
// under this folding raises 457. The mode can change again only after RemoveAll empties the
// dictionary.
TEST(DictionaryTest, TextCompareModeFoldsCase) {
  Ref<Dictionary> d = MakeRef<Dictionary>();
  d->SetCompareMode(1);
  d->Add(Variant("Straße"), Variant(1));
  d->Add(Variant("Äpfel"), Variant(2));
  EXPECT_TRUE(d->Exists(Variant("äPFEL")));
  EXPECT_TRUE(d->Exists(Variant("STRAßE")));
  EXPECT_EQ(ErrorNumberOf([&] { d->Add(Variant("straße"), Variant(2)); }), 457);
  // The mode cannot change once the dictionary holds items.
  EXPECT_EQ(ErrorNumberOf([&] { d->SetCompareMode(0); }), 5);
  d->RemoveAll();
  EXPECT_EQ(ErrorNumberOf([&] { d->SetCompareMode(0); }), 0);
}

TEST(DictionaryTest, ErrorsAndAutoAddOnRead) {
  Ref<Dictionary> d = MakeRef<Dictionary>();
  d->Add(Variant("a"), Variant(1));
  struct Case {
    const char* what;
    std::function<void()> call;
    int32_t number;
  } cases[] = {
      {"Add existing", [&] { d->Add(Variant("a"), Variant(2)); }, 457},
      {"Remove missing", [&] { d->Remove(Variant("zz")); }, 32811},
      {"Key of missing", [&] { d->RenameKey(Variant("zz"), Variant("b")); }, 32811},
      {"Key onto existing",
       [&] {
         // Adding b first gives the rename an existing target. The earlier failing cases left a in
         // place, so the rename still finds its source.
         d->Add(Variant("b"), Variant(0));
         d->RenameKey(Variant("a"), Variant("b"));
       },
       457},
  };
  for (const Case& c : cases) EXPECT_EQ(ErrorNumberOf(c.call), c.number) << c.what;

  // Reading a missing key adds it with an Empty item.
  EXPECT_TRUE(d->Item(Variant("new")).IsEmpty());
  EXPECT_TRUE(d->Exists(Variant("new")));
  // The three keys are a, the b added by the rename case, and the auto-added new.
  EXPECT_EQ(d->Count(), 3);

  // Late-bound: dict("k") = v adds, dict("k") reads, dict.Key("k") = "m" renames.
  Variant ignored;
  std::vector<Variant> let{Variant("k"), Variant(42)};
  // Let on the default member with a key and a value assigns, adding k. The later Let on Key
  // renames k to m, which brings Count to 4.
  d->Invoke(kDispIdValue, InvokeKind::Let, let, ignored);
  EXPECT_EQ(d->Get("Item", {Variant("k")}).ToLong(), 42);
  std::vector<Variant> rename{Variant("k"), Variant("m")};
  d->Invoke(d->GetMemberId("Key"), InvokeKind::Let, rename, ignored);
  EXPECT_EQ(d->Call("Exists", {Variant("m")}).ToBool(), true);
  EXPECT_EQ(d->Get("Count").ToLong(), 4);
}

}  // namespace
}  // namespace qd::scripting
