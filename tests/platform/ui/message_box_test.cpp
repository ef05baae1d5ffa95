// The prompt a box shows is cut at kMaxMessageText bytes, whatever a caller puts in it.
#include "platform/ui/message_box.h"

#include <gtest/gtest.h>

#include <string>

namespace qd::ui {
namespace {

TEST(MessageBox, LongPromptsAreCutAndSayHowMuchIsLeftOut) {
  std::string shown;
  // The handler stands in for the displayed box, so the test sees the prompt after it has been
  // cut. It is reset at the end so later code reaches the normal box.
  SetMessageBoxHandler([&](const std::string& prompt, int32_t, const std::string&) {
    shown = prompt;
    return kAnswerOk;
  });
  // 120 << 10 is 122880 bytes. Adding the 21-byte prefix gives 122901, so 122901 - kMaxMessageText
  // bytes are reported as left out.
  const std::string batch = "Error executing SQL: " + std::string(120 << 10, 'x');
  struct Case {
    std::string prompt;
    std::string expected;
  } cases[] = {
      {"SQL Logon failed to server", "SQL Logon failed to server"},
      {std::string(kMaxMessageText, 'y'), std::string(kMaxMessageText, 'y')},
      {batch, batch.substr(0, kMaxMessageText) + " ... (" + std::to_string(batch.size() - kMaxMessageText) +
                  " bytes left out)"},
  };
  for (const Case& c : cases) {
    MessageBox(c.prompt, kOkOnly, "Update");
    EXPECT_EQ(shown, c.expected) << c.prompt.size();
  }
  SetMessageBoxHandler(nullptr);
}

}  // namespace
}  // namespace qd::ui
