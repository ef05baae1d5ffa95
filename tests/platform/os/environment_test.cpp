/*
 * Checks ExpandEnvironmentStrings and GetEnvironmentVariable against the process environment,
 * which the tests set and unset directly. Names are matched without regard to case, and some
 * Windows variables get defaults when the process lacks them.
 */
#include "platform/os/environment.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "tests/support/temp_prefix.h"

namespace qd::os {
namespace {

TEST(Environment, ExpandsUnknownNamesAsWritten) {
  testing::TempPrefix prefix;
  ::setenv("QD_TEST_Var", "value", 1);
  ::unsetenv("QD_TEST_UNSET");
  ::unsetenv("SystemRoot");
  ::unsetenv("ProgramFiles");
  struct Case {
    const char* text;
    const char* expanded;
  } cases[] = {
      {"%QD_TEST_VAR%\\x", "value\\x"},  // names without regard to case
      {"a%qd_test_var%b%QD_TEST_Var%", "avaluebvalue"},
      {"%QD_TEST_UNSET%\\x", "%QD_TEST_UNSET%\\x"},  // unknown stays as written
      {"%QD_TEST_UNSET%QD_TEST_VAR%", "%QD_TEST_UNSET%QD_TEST_VAR%"},
      {"100% sure", "100% sure"},
      {"%%", "%%"},
      {"%SystemRoot%\\system32", "C:\\windows\\system32"},
      {"%PROGRAMFILES%", "C:\\Program Files"},
      {"", ""},
  };
  // A %name% pair that names no variable is kept as written, and its closing % does not open the
  // next name, so QD_TEST_VAR after it stays unexpanded; a lone % or %% is left alone.
  for (const Case& c : cases) EXPECT_EQ(ExpandEnvironmentStrings(c.text), c.expanded) << c.text;
  ::setenv("QD_TEST_Var", "%QD_TEST_UNSET%", 1);
  EXPECT_EQ(ExpandEnvironmentStrings("%QD_TEST_VAR%"), "%QD_TEST_UNSET%");  // values are not expanded again
  ::unsetenv("QD_TEST_Var");
}

TEST(Environment, ProvidesWindowsVariables) {
  testing::TempPrefix prefix;
  ::unsetenv("COMPUTERNAME");
  ::setenv("TMPDIR", (prefix.path() / "drive_c/Temp").c_str(), 1);
  EXPECT_EQ(GetEnvironmentVariable("systemdrive"), "C:");
  EXPECT_EQ(GetEnvironmentVariable("TEMP"), "C:\\Temp");
  ::setenv("TMPDIR", "/var/tmp/", 1);
  // A temporary folder outside the prefix maps under Z: with backslashes, and the trailing slash
  // is dropped.
  EXPECT_EQ(GetEnvironmentVariable("Tmp"), "Z:\\var\\tmp");
  ::unsetenv("TMPDIR");
  std::string computer = GetEnvironmentVariable("ComputerName").value_or("");
  EXPECT_FALSE(computer.empty());
  // COMPUTERNAME is unset, yet a nonempty name is still provided, and it has no lowercase letters.
  for (char c : computer) EXPECT_FALSE(c >= 'a' && c <= 'z');
  ::setenv("ProgramFiles", "D:\\Apps", 1);
  EXPECT_EQ(GetEnvironmentVariable("PROGRAMFILES"), "D:\\Apps");  // the process environment wins
  ::unsetenv("ProgramFiles");
  EXPECT_EQ(GetEnvironmentVariable("QD_NOT_A_VARIABLE"), std::nullopt);
}

}  // namespace
}  // namespace qd::os
