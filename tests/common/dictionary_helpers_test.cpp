/*
 * Tests Dictionary_Add, which copies each entry of one dictionary into another after converting
 * the key to the type the third argument selects. In these cases 8 gives text keys and 3 gives
 * number keys. The fixture captures the application log, so the failure path's event can be read
 * back.
 */
#include "common/dictionary_helpers.h"

#include "platform/scripting/dictionary.h"
#include "tests/support/common_fixture.h"

namespace qd {
namespace {

using testing::CommonFixture;
using DictionaryHelpersTest = CommonFixture;

TEST_F(DictionaryHelpersTest, AddConvertsKeysAndNeverOverwrites) {
  Ref<scripting::Dictionary> source(new scripting::Dictionary);
  source->Add(Variant(1), Variant("one"));
  source->Add(Variant(2), Variant("two"));
  Ref<scripting::Dictionary> target(new scripting::Dictionary);
  target->Add(Variant("1"), Variant("kept"));

  // The integer key 1 becomes the text "1" and meets the existing entry, which keeps its value.
  // Only the new key "2" is added, so the count is 2.
  Dictionary_Add(Variant(source), Variant(target), 8);
  EXPECT_EQ(target->Count(), 2);
  EXPECT_EQ(target->Item(Variant("1")).ToString(), "kept");
  EXPECT_EQ(target->Item(Variant("2")).ToString(), "two");

  Ref<scripting::Dictionary> numbers(new scripting::Dictionary);
  Ref<scripting::Dictionary> texts(new scripting::Dictionary);
  texts->Add(Variant("7"), Variant("seven"));
  texts->Add(Variant::Null(), Variant("none"));
  // With 3, the text "7" becomes the number 7 and the Null key becomes 0.
  Dictionary_Add(Variant(texts), Variant(numbers), 3);
  EXPECT_TRUE(numbers->Exists(Variant(7)));
  EXPECT_EQ(numbers->Item(Variant(0)).ToString(), "none");

  Dictionary_Add(Variant::Nothing(), Variant(target), 8);  // a missing dictionary: nothing happens
  EXPECT_EQ(target->Count(), 2);

  // A key that does not convert: logged with its step and raised on.
  Ref<scripting::Dictionary> bad(new scripting::Dictionary);
  bad->Add(Variant("x"), Variant(1));
  // The text "x" has no number form, so the add raises and writes exactly one event first.
  EXPECT_THROW(Dictionary_Add(Variant(bad), Variant(numbers), 3), AutomationError);
  auto events = Events();
  ASSERT_EQ(events.size(), 1u);
  EXPECT_TRUE(events[0].text.starts_with(".Dictionary_Add, @Line#30\tError: #13\t")) << events[0].text;
}

}  // namespace
}  // namespace qd
