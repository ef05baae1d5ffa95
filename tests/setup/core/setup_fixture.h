#pragma once
// An installed server in a temporary prefix (registry values, the server folder with
// "brinmor.ini", the package folder C:\app holding "setup.ini") and a capture
// interface that answers the setup's questions.

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/os/paths.h"
#include "platform/ui/message_box.h"
#include "platform/ui/user_interface.h"
#include "setup/core/command_line.h"
#include "setup/core/deploy_journal.h"
#include "setup/core/error_box.h"
#include "setup/core/run_summary.h"
#include "tests/support/common_fixture.h"
#include "tests/support/fake_program.h"
#include "tests/support/file_text.h"

namespace qd::testing {

class SetupFixture : public CommonFixture {
 protected:
  void SetUp() override {
    CommonFixture::SetUp();
    WriteMachineRegistry(394254);
    WriteWindowsFile("C:\\Server\\brinmor.ini", "[RazeruzIreVersion]\r\nBuildNumber=482\r\n");
    std::filesystem::create_directories(os::ToHostPath("C:\\Tools"));
    record_ = root_ / "calls.txt";
    for (const char* tool : kFakeTools) InstallTool(tool);
    ui_ = std::make_shared<ui::CaptureInterface>();
    ui::SetCurrentInterface(ui_);
    setup::SetProgramArguments({});
    setup::ResetReportedFailures();
    setup::ResetRecordedProblems();
    setup::CloseJournal();
  }

  void TearDown() override {
    ui::SetCurrentInterface(nullptr);
    setup::SetProgramArguments({});
    setup::CloseJournal();
    CommonFixture::TearDown();
  }

  void WriteMachineRegistry(int netRelease, const std::string& more = {}) {
    char release[16];
    std::snprintf(release, sizeof release, "%08x", netRelease);
    WriteRegistry(
        "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Halvorn]\r\n\"EventLogLevel\"=dword:ffffffff\r\n\r\n"
        "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Halvorn\\Razeruzire]\r\n\"BrinmorPath\"=\"C:\\\\Server\"\r\n\r\n"
        "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Halvorn\\Razeruzire\\plenora\\1.0]\r\n\"InstallDir\"=\"C:\\\\Tools\"\r\n\r\n"
        "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion]\r\n"
        "\"ProgramFilesDir\"=\"C:\\\\Program Files\"\r\n"
        "\"CommonFilesDir\"=\"C:\\\\Program Files\\\\Common Files\"\r\n\r\n"
        "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\NET Framework Setup\\NDP\\v4\\Full]\r\n\"Release\"=dword:" +
        std::string(release) + "\r\n\r\n" + more);
  }

  static void WriteWindowsFile(const std::string& windowsPath, const std::string& text) {
    WriteFileText(os::ToHostPath(windowsPath), text);
  }
  // A file with the given modification time (seconds since 1970).
  static void WriteWindowsFile(const std::string& windowsPath, const std::string& text, int64_t modified) {
    std::filesystem::path file = os::ToHostPath(windowsPath);
    WriteFileText(file, text);
    std::filesystem::last_write_time(file, std::filesystem::file_time_type::clock::from_sys(
                                               std::chrono::sys_seconds(std::chrono::seconds(modified))));
  }
  static std::string ReadWindowsFile(const std::string& windowsPath) {
    return ReadFileText(os::ToHostPath(windowsPath));
  }

  // "setup.ini" of the package with the [Options] lines given.
  static void WriteOptions(const std::string& lines) {
    WriteWindowsFile("C:\\app\\setup.ini", "[Options]\r\n" + lines);
  }

  // The messages shown, in order.
  std::vector<ui::ShownItem> Messages() const {
    std::vector<ui::ShownItem> out;
    for (const ui::ShownItem& item : ui_->Shown())
      if (item.kind == ui::ShownItem::Kind::Message) out.push_back(item);
    return out;
  }
  std::vector<std::string> MessageTexts() const {
    std::vector<std::string> out;
    for (const ui::ShownItem& item : Messages()) out.push_back(item.text);
    return out;
  }

  // The tools the setup starts, as installed on the machine; each records its calls.
  static constexpr const char* kFakeTools[] = {
      "C:\\Windows\\System32\\regsvr32.exe",
      "C:\\Windows\\System32\\schtasks.exe",
      "C:\\Windows\\Microsoft.NET\\Framework\\v4.0.30319\\regasm.exe",
      "C:\\Windows\\Microsoft.NET\\Framework\\v4.0.30319\\InstallUtil.exe",
      "C:\\Tools\\Support\\regtlb.exe",
      "C:\\Program Files\\Common Files\\Halvorn\\VeDazev.exe",
      "C:\\Program Files\\Common Files\\Halvorn\\VuVirozAdu.exe",
  };

  // Installs a recording program at the Windows path; `then` runs after the record.
  void InstallTool(const std::string& windowsPath, const std::string& then = {}) {
    WriteRecordingProgram(os::ToHostPath(windowsPath), record_, then);
  }
  std::vector<std::string> Calls() const { return RecordedCalls(record_); }

  // The events logged that hold the text, from the text on, in order.
  std::vector<std::string> LoggedFrom(const std::string& text) {
    std::vector<std::string> out;
    for (const os::CapturedEvent& e : Events())
      if (size_t at = e.text.find(text); at != std::string::npos) out.push_back(e.text.substr(at));
    return out;
  }

  bool Logged(const std::string& text) {
    for (const os::CapturedEvent& e : Events())
      if (e.text.find(text) != std::string::npos) return true;
    return false;
  }

  std::shared_ptr<ui::CaptureInterface> ui_;
  std::filesystem::path record_;
};

}  // namespace qd::testing
