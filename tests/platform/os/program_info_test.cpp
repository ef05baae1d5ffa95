/*
 * Checks that the program identity gives the running test executable's name and the folder that
 * /proc/self/exe resolves to, and that an override replaces both fields until it is cleared with
 * std::nullopt.
 */
#include "platform/os/program_info.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "tests/support/temp_prefix.h"

namespace qd::os {
namespace {

TEST(ProgramInfo, NamesTheExecutableAndCanBeOverridden) {
  testing::TempPrefix prefix;  // the test binary is outside it: host paths
  ProgramIdentity self = GetProgramIdentity();
  EXPECT_EQ(self.name, "qd_os_tests");
  EXPECT_EQ(self.folder, std::filesystem::read_symlink("/proc/self/exe").parent_path().string());
  // An address inside the binary, here one of its functions, resolves to the same executable name.
  EXPECT_EQ(GetProgramIdentity(reinterpret_cast<const void*>(&GetProgramIdentity)).name, "qd_os_tests");

  SetProgramIdentityOverride(ProgramIdentity{"C:\\Program Files\\Halvorn", "setup"});
  EXPECT_EQ(GetProgramIdentity().folder, "C:\\Program Files\\Halvorn");
  EXPECT_EQ(GetProgramIdentity().name, "setup");
  SetProgramIdentityOverride(std::nullopt);
  EXPECT_EQ(GetProgramIdentity().name, "qd_os_tests");
}

}  // namespace
}  // namespace qd::os
