// The machine prefix holds the registry that names the libraries programs load, so there is
// no shared fallback any user could create first, and a prefix or registry file that another
// user owns or others may write is refused.
#include <unistd.h>

#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "platform/os/prefix.h"
#include "tests/support/file_text.h"
#include "tests/support/temp_folder.h"

namespace qd::os {
namespace {

namespace fs = std::filesystem;

// The text of the PrefixError the choice raises; "" when it gives a prefix.
std::string RefusalOf(const char* qdPrefix, const char* home, const char* accountHome) {
  try {
    ChooseMachinePrefix(qdPrefix, home, accountHome);
  } catch (const PrefixError& e) {
    return e.what();
  }
  return {};
}

TEST(PrefixTrustTest, WithoutAHomeFolderOnlyQdPrefixGivesAPrefix) {
  testing::TempFolder folder;
  const std::string home = folder.path().string();
  EXPECT_EQ(ChooseMachinePrefix(nullptr, home.c_str(), nullptr), folder.path() / ".qdprefix");
  EXPECT_EQ(ChooseMachinePrefix(nullptr, "", home.c_str()), folder.path() / ".qdprefix");
  EXPECT_EQ(ChooseMachinePrefix((home + "/p/").c_str(), nullptr, nullptr), folder.path() / "p");
  // Neither HOME nor an account: no /tmp/.qdprefix, however it looks.
  for (const char* empty : {static_cast<const char*>(nullptr), ""}) {
    std::string refusal = RefusalOf(empty, empty, empty);
    EXPECT_NE(refusal.find("set QD_PREFIX"), std::string::npos) << refusal;
  }
}

TEST(PrefixTrustTest, PrefixOrRegistryOfAnotherUserOrWritableByOthersIsRefused) {
  testing::TempFolder folder;
  struct Case {
    const char* name;
    fs::perms folderMode;
    fs::perms registryMode;  // none: no system.reg
    uid_t folderOwner;
    uid_t registryOwner;
    const char* refusal;  // "" when accepted
  };
  const fs::perms normal = fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                           fs::perms::others_read | fs::perms::others_exec;
  const fs::perms file =
      fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read | fs::perms::others_read;
  const uid_t me = ::geteuid();
  const Case cases[] = {
      {"own", normal, file, me, me, ""},
      {"no registry yet", normal, fs::perms::none, me, me, ""},
      {"group may write", normal | fs::perms::group_write, file | fs::perms::group_write, me, me, ""},
      {"open folder", fs::perms::all, file, me, me, " is writable by others"},
      {"sticky open folder", fs::perms::all | fs::perms::sticky_bit, file, me, me, " is writable by others"},
      {"open registry", normal, file | fs::perms::others_write, me, me, "system.reg is writable by others"},
      {"folder of another user", normal, file, 65534, me, " is owned by user 65534"},
      {"registry of another user", normal, file, me, 65534, "system.reg is owned by user 65534"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path prefix = folder.path() / c.name;
    fs::create_directories(prefix);
    if (c.registryMode != fs::perms::none) {
      testing::WriteFileText(prefix / "system.reg", "REGEDIT4\n");
      fs::permissions(prefix / "system.reg", c.registryMode);
      ASSERT_EQ(::chown((prefix / "system.reg").c_str(), c.registryOwner, 0), 0);
    }
    fs::permissions(prefix, c.folderMode);
    ASSERT_EQ(::chown(prefix.c_str(), c.folderOwner, 0), 0);
    const std::string refusal = RefusalOf(prefix.c_str(), nullptr, nullptr);
    if (*c.refusal) EXPECT_NE(refusal.find(c.refusal), std::string::npos) << refusal;
    else EXPECT_EQ(refusal, "");
    // The same prefix by HOME.
    if (!*c.refusal) continue;
    fs::create_directories(folder.path() / "home" / c.name);
    fs::rename(prefix, folder.path() / "home" / c.name / ".qdprefix");
    const std::string home = (folder.path() / "home" / c.name).string();
    EXPECT_NE(RefusalOf(nullptr, home.c_str(), nullptr).find(c.refusal), std::string::npos);
  }
}

}  // namespace
}  // namespace qd::os
