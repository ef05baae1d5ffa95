/*
 * Tests the error helpers: raising errors numbered and worded from resource texts, formatting
 * resource strings, system error texts and message-box output. Message boxes go to a handler that
 * records the prompt, buttons and title instead of showing anything. The title comes from the
 * program identity the fixture sets.
 */
#include "common/error_handling.h"

#include <vector>

#include "common/common_res.h"
#include "platform/automation/safe_array.h"
#include "platform/ui/message_box.h"
#include "tests/support/common_fixture.h"

namespace qd {
namespace {

using testing::CommonFixture;
using ErrorHandlingTest = CommonFixture;

TEST_F(ErrorHandlingTest, RaiseResErrorNumbersAndTexts) {
  basCommonRes::SetResourceProviderFactory({});
  struct Case {
    int32_t n;
    const char* id;
    Variant args;
    int32_t number;
    const char* description;
  };
  const Case cases[] = {
      {9005, "brnPathNotFoundError3", Variant::MakeArray({Variant("C:\\x")}), -2147212499,
       "The path 'C:\\x' was not found."},
      {9003, "brnCouldNotGetAvailableDiskSpaceError2", Variant::MakeArray({Variant("D:\\")}), -2147212501,
       "Could not get the available disk space of 'D:\\'."},
      {9013, "brnCopyingFileError", Variant::MakeArray({Variant("a"), Variant("b"), Variant("Disk full %1")}),
       -2147212491, "The file 'a' could not be copied to 'b': Disk full %1"},
      {9010, "NO_SUCH_TEXT", Variant::MakeArray({Variant("f")}), -2147212494, "NO_SUCH_TEXT"},
  };
  // Each expected number is n minus 2147221504, so all four cases check the same offset. %1 and %2
  // take the arguments in order, a %1 inside an argument is not replaced again, and an unknown id
  // becomes the description itself.
  for (const Case& c : cases) {
    try {
      basErrorHandling::RaiseResError(c.n, c.id, "", c.args);
      ADD_FAILURE() << "no error raised";
    } catch (const AutomationError& e) {
      EXPECT_EQ(e.number(), c.number) << c.id;
      EXPECT_EQ(e.info().description, c.description) << c.id;
      EXPECT_EQ(e.info().source, "");
      EXPECT_EQ(e.info().helpContext, 0);
    }
  }
  // The suffix ":" is appended in the first call, which passes no arguments. The second call
  // passes arguments and leaves its suffix out.
  EXPECT_EQ(basErrorHandling::GetResStringFormatted("ERROR_TYPE_ID", ":"), "Error:");
  EXPECT_EQ(
      basErrorHandling::GetResStringFormatted("brnFileReadOnlyError", "ignored", Variant::MakeArray({Variant("f")})),
      "The file 'f' is read-only.");
}

TEST(ErrorHandlingSystemTextTest, SystemTexts) {
  EXPECT_EQ(basErrorHandling::GetSystemErrorText(2), "The system cannot find the file specified.\r\n");
  // Unknown and negative codes give an empty text.
  EXPECT_EQ(basErrorHandling::GetSystemErrorText(987654), "");
  EXPECT_EQ(basErrorHandling::GetSystemErrorText(-1), "");
}

TEST_F(ErrorHandlingTest, MessageBoxesShowTextWithOkOnly) {
  std::vector<std::string> shown;
  ui::SetMessageBoxHandler([&](const std::string& prompt, int32_t buttons, const std::string& title) {
    shown.push_back(prompt + "|" + std::to_string(buttons) + "|" + title);
    return ui::kAnswerOk;
  });
  ErrorInfo error{70, "src", "Permission denied", "", 0};
  basErrorHandling::ShowMessageBox(basErrorHandling::DeleteListErrorText("DeleteFolders", error));
  // The handler is removed before the assertions, because its lambda refers to the local vector
  // that goes away with the test.
  ui::SetMessageBoxHandler({});
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0], "Error (DeleteFolders): Permission denied\r\nError Number: 70|0|setup");
}

}  // namespace
}  // namespace qd
