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
#include "platform/os/prefix.h"
#include "platform/os/program_info.h"

namespace qd::testing {

class CommonFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = std::filesystem::temp_directory_path() /
            ("qd-common-" + std::to_string(::getpid()) + "-" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(root_);
    std::filesystem::create_directories(root_ / "drive_c" / "app");
    prefix_ = std::make_unique<os::ScopedMachinePrefix>(root_);
    os::setProgramIdentityOverride(os::ProgramIdentity{"C:\\app", "setup"});
    os::captureApplicationLog(true);
    os::clearCapturedApplicationEvents();
    ResetEventLoggerThreadStateForTesting();
    ClearCurrentError();
  }

  void TearDown() override {
    ResetEventLoggerThreadStateForTesting();
    os::captureApplicationLog(false);
    os::setProgramIdentityOverride(std::nullopt);
    prefix_.reset();
    std::filesystem::remove_all(root_);
  }

  // Writes the machine registry (.reg text after the header line).
  void WriteRegistry(const std::string& body) {
    std::ofstream(root_ / "system.reg") << "REGEDIT4\r\n\r\n" << body;
  }

  std::vector<os::CapturedEvent> Events() { return os::capturedApplicationEvents(); }

  std::filesystem::path root_;
  std::unique_ptr<os::ScopedMachinePrefix> prefix_;
};

}  // namespace qd::testing
