/*
 * Tests SystemMessageText and Win32ErrorFromErrno. SystemMessageText returns a code's message
 * ending in CR LF, or an empty string for codes it does not know. Win32ErrorFromErrno maps POSIX
 * errno values to Win32 codes, and when given a path it tells a missing file from a missing
 * folder.
 */
#include "platform/os/win32_errors.h"

#include <gtest/gtest.h>

#include <cerrno>

#include "tests/support/temp_prefix.h"

namespace qd::os {
namespace {

TEST(Win32Errors, SystemMessageTextsEndInCrLf) {
  struct Case {
    std::uint32_t code;
    const char* text;
  } cases[] = {
      {0, "The operation completed successfully.\r\n"},
      {2, "The system cannot find the file specified.\r\n"},
      {3, "The system cannot find the path specified.\r\n"},
      {5, "Access is denied.\r\n"},
      {53, "The network path was not found.\r\n"},
      {183, "Cannot create a file when that file already exists.\r\n"},
      {1326, "The user name or password is incorrect.\r\n"},
      {2453, "Could not find domain controller for this domain.\r\n"},
      {11001, "No such host is known.\r\n"},
      {99999, ""},
      {12345678, ""},
  };
  for (const Case& c : cases) EXPECT_EQ(SystemMessageText(c.code), c.text) << c.code;
  for (std::uint32_t code :
       {32u, 67u, 80u, 87u, 112u, 123u, 206u, 1203u, 1222u, 1355u, 1378u, 2221u, 2223u, 2692u, 11004u}) {
    std::string text = SystemMessageText(code);
    // Requiring four characters keeps substr(size - 3) in range and leaves some text before the
    // ending.
    ASSERT_GE(text.size(), 4u) << code;
    EXPECT_EQ(text.substr(text.size() - 3), ".\r\n") << code;
  }
}

TEST(Win32Errors, ErrnoMapsToWin32Codes) {
  struct Case {
    int err;
    std::uint32_t code;
  } cases[] = {
      {0, 0},        {ENOENT, 2}, {ENOTDIR, 3},        {EACCES, 5},  {EPERM, 5},       {EEXIST, 183},
      {ENOSPC, 112}, {EBUSY, 32}, {ENAMETOOLONG, 206}, {EINVAL, 87}, {ENOTEMPTY, 145}, {EROFS, 19},
  };
  for (const Case& c : cases) EXPECT_EQ(Win32ErrorFromErrno(c.err), c.code) << c.err;

  testing::TempPrefix prefix;
  prefix.write("dir/present", "");
  // Folder dir exists, so ENOENT for a name inside it gives the file code.
  EXPECT_EQ(Win32ErrorFromErrno(ENOENT, prefix.path() / "dir/missing"), ERROR_FILE_NOT_FOUND);
  // Here the parent folder nodir is missing too, so the same errno gives the path code instead.
  EXPECT_EQ(Win32ErrorFromErrno(ENOENT, prefix.path() / "nodir/missing"), ERROR_PATH_NOT_FOUND);
}

}  // namespace
}  // namespace qd::os
