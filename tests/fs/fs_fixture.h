#pragma once
// A temporary machine prefix per test with real files: drive C: below it, a
// fixed program identity, the application log and message boxes captured, and
// the clock, current folder and dialog answers restored afterwards.

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "common/common_res.h"
#include "common/event_logger.h"
#include "platform/automation/error.h"
#include "platform/automation/ole_date.h"
#include "platform/os/application_log.h"
#include "platform/os/dos_attributes.h"
#include "platform/os/paths.h"
#include "platform/os/prefix.h"
#include "platform/os/program_info.h"
#include "platform/ui/message_box.h"
#include "platform/ui/path_dialog.h"
#include "tests/support/common_fixture.h"
#include "tests/support/file_text.h"

namespace qd::testing {

class FsFixture : public CommonFixture {
 protected:
  void SetUp() override {
    savedDirectory_ = std::filesystem::current_path();
    CommonFixture::SetUp();
    basCommonRes::ResetResourceProvider();
    ui::SetMessageBoxHandler([this](const std::string& prompt, int32_t buttons, const std::string&) {
      boxes_.push_back(prompt);
      return ui::FirstButtonAnswer(buttons);
    });
    // Every message level, so the tests see the trace lines too.
    WriteRegistry("[HKEY_LOCAL_MACHINE\\SOFTWARE\\Halvorn]\r\n\"EventLogLevel\"=dword:ffffffff\r\n");
  }

  void TearDown() override {
    std::filesystem::current_path(savedDirectory_);
    SetClockForTesting({});
    ui::SetMessageBoxHandler({});
    ui::SetPathDialogHandler({});
    ui::SetUnattendedPathAnswer(std::nullopt);
    CommonFixture::TearDown();
  }

  static std::string Host(const std::string& windowsPath) { return os::ToHostPath(windowsPath); }

  // Creates a file (and its folders) at a Windows path.
  static void Write(const std::string& windowsPath, const std::string& bytes) {
    WriteFileText(Host(windowsPath), bytes);
  }

  static std::string Read(const std::string& windowsPath) { return ReadFileText(Host(windowsPath)); }

  static bool Exists(const std::string& windowsPath) { return std::filesystem::exists(Host(windowsPath)); }

  static void SetAttributes(const std::string& windowsPath, uint32_t attributes) {
    ASSERT_EQ(os::SetDosAttributes(Host(windowsPath), attributes), 0u);
  }
  static uint32_t Attributes(const std::string& windowsPath) {
    uint32_t attributes = 0;
    EXPECT_EQ(os::GetDosAttributes(Host(windowsPath), attributes), 0u);
    return attributes;
  }

  static void FixClock(int year, int month, int day, int hour, int minute, int second) {
    double at = MakeOleDate(DateTimeParts{year, month, day, hour, minute, second});
    SetClockForTesting([at] { return at; });
  }

  std::vector<std::string> LogTexts() {
    std::vector<std::string> texts;
    for (const auto& e : os::CapturedApplicationEvents()) texts.push_back(e.text);
    return texts;
  }
  bool Logged(const std::string& fragment) {
    for (const std::string& text : LogTexts())
      if (text.find(fragment) != std::string::npos) return true;
    return false;
  }

  std::filesystem::path savedDirectory_;
  std::vector<std::string> boxes_;
};

// Runs the call and returns the number of the error it raised (0: none).
template <class F>
ErrorInfo RaisedBy(F&& call) {
  try {
    call();
  } catch (const AutomationError& e) {
    ClearCurrentError();
    return e.info();
  }
  return {};
}

}  // namespace qd::testing
