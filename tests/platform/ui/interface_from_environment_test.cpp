#include "platform/ui/interface_from_environment.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <stdexcept>

#include "platform/ui/message_box.h"
#include "platform/ui/terminal_interface.h"
#include "platform/ui/unattended_interface.h"
#include "tests/support/file_text.h"
#include "tests/support/temp_folder.h"

namespace qd::ui {
namespace {

// Sets the interface variables for one test and removes them after.
class InterfaceEnvironment : public ::testing::Test {
 protected:
  void TearDown() override {
    for (const char* name : {"QD_UI", "QD_UI_ANSWERS", "QD_UI_TRANSCRIPT"}) ::unsetenv(name);
  }
  void Set(const char* name, const std::string& value) { ::setenv(name, value.c_str(), 1); }

  // The text of the error the settings give; empty when they give none.
  static std::string ErrorText() {
    try {
      MakeInterfaceFromEnvironment();
    } catch (const std::runtime_error& e) {
      return e.what();
    }
    return {};
  }

  testing::TempFolder folder_{"qd-ui"};
};

TEST_F(InterfaceEnvironment, BadSettingsAreClearErrors) {
  Set("QD_UI", "window");
  EXPECT_NE(ErrorText().find("QD_UI is \"window\""), std::string::npos) << ErrorText();
  Set("QD_UI", "unattended");
  Set("QD_UI_ANSWERS", folder_.file("missing.txt"));
  EXPECT_NE(ErrorText().find(folder_.file("missing.txt")), std::string::npos) << ErrorText();
  testing::WriteFileText(folder_.file("answers.txt"), "/oops\n");
  Set("QD_UI_ANSWERS", folder_.file("answers.txt"));
  EXPECT_NE(ErrorText().find("line 1"), std::string::npos) << ErrorText();
}

TEST_F(InterfaceEnvironment, ChoosesTheInterface) {
  Set("QD_UI", "Terminal");
  EXPECT_NE(dynamic_cast<TerminalInterface*>(MakeInterfaceFromEnvironment().get()), nullptr);

  // An answers file alone asks for an unattended run, also at a terminal.
  ::unsetenv("QD_UI");
  testing::WriteFileText(folder_.file("answers.txt"), "No\n");
  Set("QD_UI_ANSWERS", folder_.file("answers.txt"));
  Set("QD_UI_TRANSCRIPT", folder_.file("run.txt"));
  std::shared_ptr<UserInterface> ui = MakeInterfaceFromEnvironment();
  ASSERT_NE(dynamic_cast<UnattendedInterface*>(ui.get()), nullptr);

  // Installed, it answers every message box of the process.
  SetCurrentInterface(ui);
  EXPECT_EQ(MessageBox("Continue?", kYesNo, "Update"), kAnswerNo);
  SetCurrentInterface(nullptr);
  EXPECT_NE(testing::ReadFileText(folder_.file("run.txt")).find("text=\"Continue?\""), std::string::npos);
}

}  // namespace
}  // namespace qd::ui
