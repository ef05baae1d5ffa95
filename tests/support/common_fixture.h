#pragma once
// A temporary machine prefix with its own registry, a fixed program identity
// and the application log captured in memory.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "common/event_logger.h"
#include "platform/automation/error.h"
#include "platform/os/application_log.h"
#include "platform/os/program_info.h"
#include "tests/support/file_text.h"
#include "tests/support/temp_prefix.h"

namespace qd::testing {

class CommonFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    prefix_ = std::make_unique<TempPrefix>("qd-common");
    root_ = prefix_->path();
    std::filesystem::create_directories(root_ / "drive_c" / "app");
    os::SetProgramIdentityOverride(os::ProgramIdentity{"C:\\app", "setup"});
    os::CaptureApplicationLog(true);
    os::ClearCapturedApplicationEvents();
    ResetEventLoggerThreadStateForTesting();
    ClearCurrentError();
  }

  void TearDown() override {
    ResetEventLoggerThreadStateForTesting();
    os::CaptureApplicationLog(false);
    os::SetProgramIdentityOverride(std::nullopt);
    prefix_.reset();
  }

  // Writes the machine registry (.reg text after the header line).
  void WriteRegistry(const std::string& body) { WriteFileText(root_ / "system.reg", "REGEDIT4\r\n\r\n" + body); }

  std::vector<os::CapturedEvent> Events() { return os::CapturedApplicationEvents(); }

  std::filesystem::path root_;
  std::unique_ptr<TempPrefix> prefix_;
};

}  // namespace qd::testing
