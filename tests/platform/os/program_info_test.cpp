#include "platform/os/program_info.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "tests/support/temp_prefix.h"

namespace qd::os {
namespace {

TEST(ProgramInfo, NamesTheExecutableAndCanBeOverridden) {
    testing::TempPrefix prefix;  // the test binary is outside it: host paths
    ProgramIdentity self = programIdentity();
    EXPECT_EQ(self.name, "qd_os_tests");
    EXPECT_EQ(self.folder, std::filesystem::read_symlink("/proc/self/exe").parent_path().string());
    EXPECT_EQ(programIdentity(reinterpret_cast<const void*>(&programIdentity)).name, "qd_os_tests");

    setProgramIdentityOverride(ProgramIdentity{"C:\\Program Files\\Halvorn", "setup"});
    EXPECT_EQ(programIdentity().folder, "C:\\Program Files\\Halvorn");
    EXPECT_EQ(programIdentity().name, "setup");
    setProgramIdentityOverride(std::nullopt);
    EXPECT_EQ(programIdentity().name, "qd_os_tests");
}

}  // namespace
}  // namespace qd::os
