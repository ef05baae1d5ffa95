/*
 * Checks that InitializeMachinePrefix makes the standard folders under drive_c and fills in
 * machine registry values, keeping one that system.reg already holds.
 */
#include "platform/os/prefix_setup.h"

#include <gtest/gtest.h>

#include "platform/os/registry.h"
#include "platform/os/win32_errors.h"
#include "tests/support/temp_prefix.h"

namespace qd::os {
namespace {

TEST(PrefixSetup, CreatesFoldersAndKeepsExistingValues) {
  testing::TempPrefix prefix;
  // The registry text doubles the backslash, so the value read back is D:\Apps.
  prefix.write("system.reg",
               "REGEDIT4\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion]\n"
               "\"ProgramFilesDir\"=\"D:\\\\Apps\"\n");
  ASSERT_EQ(InitializeMachinePrefix(), ERROR_SUCCESS);
  EXPECT_TRUE(std::filesystem::is_directory(prefix.path() / "drive_c/Program Files/Common Files"));
  EXPECT_TRUE(std::filesystem::is_directory(prefix.path() / "drive_c/windows/temp"));
  RegistryKey key;
  ASSERT_EQ(Registry::Machine()->OpenKey("HKLM\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion", key), ERROR_SUCCESS);
  RegistryValue value;
  key.QueryValue("ProgramFilesDir", value);
  EXPECT_EQ(value.AsString(), "D:\\Apps");
  key.QueryValue("CommonFilesDir", value);
  // The added value keeps its default under C: and does not follow the stored ProgramFilesDir.
  EXPECT_EQ(value.AsString(), "C:\\Program Files\\Common Files");
}

}  // namespace
}  // namespace qd::os
