#include "platform/os/profile.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>

#include "platform/os/encoding.h"
#include "platform/os/win32_errors.h"
#include "tests/support/peak_memory.h"
#include "tests/support/sanitizer.h"
#include "tests/support/temp_prefix.h"

namespace qd::os {
namespace {

using testing::TempPrefix;

const char kIni[] =
    "; settings\r\n"
    "[Localization]\r\n"
    "Culture = de-DE \r\n"
    "; Culture=fr-FR\r\n"
    "Quoted=\"  spaced  \"\r\n"
    "Single='x'\r\n"
    "Half=\"x\r\n"
    "Empty=\r\n"
    "Culture=second\r\n"
    "\r\n"
    "[Options]\r\n"
    "JetLinkByDS=1\r\n"
    "[localization]\r\n"
    "Other=ignored\r\n";

TEST(Profile, ReadsWithThePlatformRules) {
  TempPrefix prefix;
  prefix.write("drive_c/App/PxGlobal.ini", kIni);
  const char* file = "C:\\app\\pxglobal.INI";
  struct Case {
    const char* section;
    const char* key;
    const char* expected;
  } cases[] = {
      {"Localization", "Culture", "de-DE"},      // blanks trimmed, first key wins
      {"LOCALIZATION", "culture", "de-DE"},      // names without regard to case
      {"Localization", "Quoted", "  spaced  "},  // one pair of quotes removed, inside kept
      {"Localization", "Single", "x"},          {"Localization", "Half", "\"x"},  {"Localization", "Empty", ""},
      {"Localization", "Other", "dflt"},  // the first section of a name wins
      {"Options", "JetLinkByDS", "1"},          {"Options", "; Culture", "dflt"}, {"Missing", "Culture", "dflt"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(GetPrivateProfileString(c.section, c.key, "dflt", file), c.expected) << c.section << "/" << c.key;
  EXPECT_EQ(GetPrivateProfileString("Options", "Nope", "", file), "");
  EXPECT_EQ(GetPrivateProfileString("Options", "Nope", "trail  ", file), "trail");
  EXPECT_EQ(GetPrivateProfileString("x", "y", "dflt", "C:\\nowhere\\none.ini"), "dflt");

  EXPECT_EQ(GetPrivateProfileSectionNames(file), (std::vector<std::string>{"Localization", "Options", "localization"}));
  EXPECT_EQ(GetPrivateProfileKeyNames("localization", file),
            (std::vector<std::string>{"Culture", "Quoted", "Single", "Half", "Empty"}));
}

TEST(Profile, CutsValuesAt4095Characters) {
  TempPrefix prefix;
  std::string longValue;
  for (int i = 0; i < 5000; ++i) longValue += i % 2 ? "a" : "é";  // two-byte characters count once
  prefix.write("drive_c/long.ini", "[s]\nk=" + longValue + "\n");
  std::string read = GetPrivateProfileString("s", "k", "", "C:\\long.ini");
  EXPECT_EQ(read, longValue.substr(0, 2048 * 3 - 1));  // 2048 "é" + 2047 "a" = 4095 characters
  EXPECT_EQ(GetPrivateProfileString("s", "missing", longValue, "C:\\long.ini").size(), read.size());
}

TEST(Profile, WritesInPlaceAndCreatesTheFile) {
  TempPrefix prefix;
  prefix.write("drive_c/app/setup.ini", "; keep me\n[Main]\nA=1\n\n[Last]\nZ=9\n");
  const char* file = "C:\\APP\\setup.ini";
  EXPECT_EQ(WritePrivateProfileString("main", "a", "2", file), ERROR_SUCCESS);           // update in place
  EXPECT_EQ(WritePrivateProfileString("MAIN", "B", "new value", file), ERROR_SUCCESS);   // added to the section
  EXPECT_EQ(WritePrivateProfileString("Added", "K", "v", file), ERROR_SUCCESS);          // new section at the end
  EXPECT_EQ(WritePrivateProfileString("Last", "Z", std::nullopt, file), ERROR_SUCCESS);  // key deleted
  EXPECT_EQ(prefix.read("drive_c/app/setup.ini"), "; keep me\n[Main]\nA=2\nB=new value\n\n[Last]\n\n[Added]\nK=v\n");
  EXPECT_EQ(WritePrivateProfileString("Main", std::nullopt, std::nullopt, file), ERROR_SUCCESS);  // section deleted
  EXPECT_EQ(prefix.read("drive_c/app/setup.ini"), "; keep me\n[Last]\n\n[Added]\nK=v\n");

  EXPECT_EQ(WritePrivateProfileString("S", "k", "v", "C:\\app\\fresh.ini"), ERROR_SUCCESS);
  EXPECT_EQ(prefix.read("drive_c/app/fresh.ini"), "[S]\r\nk=v\r\n");
  EXPECT_EQ(GetPrivateProfileString("s", "K", "", "C:\\app\\fresh.ini"), "v");
  // The folder is not created.
  EXPECT_EQ(WritePrivateProfileString("S", "k", "v", "C:\\nofolder\\x.ini"), ERROR_PATH_NOT_FOUND);
  EXPECT_FALSE(std::filesystem::exists(prefix.path() / "drive_c/nofolder"));
}

TEST(Profile, KeepsAUtf16File) {
  TempPrefix prefix;
  prefix.write("drive_c/u.ini", Utf8ToUtf16le("[Ü]\r\nkey=wert\r\n", true));
  EXPECT_EQ(GetPrivateProfileString("ü", "KEY", "", "C:\\u.ini"), "wert");
  ASSERT_EQ(WritePrivateProfileString("Ü", "key", "größe", "C:\\u.ini"), ERROR_SUCCESS);
  EXPECT_EQ(prefix.read("drive_c/u.ini"), Utf8ToUtf16le("[Ü]\r\nkey=größe\r\n", true));
}

}  // namespace
}  // namespace qd::os

namespace qd::os {
namespace {

// A run reads many values of the same file: the file is parsed once, and again only after
// it changed, by a write of this process or from outside.
TEST(Profile, ParsesAFileOnceUntilItChanges) {
  TempPrefix prefix;
  prefix.write("drive_c/setup.ini", "[Setup]\r\nBuildNumber=5\r\nName=first\r\n");
  const char* file = "C:\\setup.ini";
  const std::uint64_t before = ProfileFilesParsed();
  for (int i = 0; i < 36; ++i) EXPECT_EQ(GetPrivateProfileString("Setup", "BuildNumber", "", file), "5");
  EXPECT_EQ(GetPrivateProfileKeyNames("Setup", file), (std::vector<std::string>{"BuildNumber", "Name"}));
  EXPECT_EQ(ProfileFilesParsed() - before, 1u);

  ASSERT_EQ(WritePrivateProfileString("Setup", std::string_view("Name"), std::string_view("second"), file), 0u);
  EXPECT_EQ(GetPrivateProfileString("Setup", "Name", "", file), "second");
  prefix.write("drive_c/setup.ini", "[Setup]\r\nBuildNumber=6\r\n");  // changed from outside
  EXPECT_EQ(GetPrivateProfileString("Setup", "BuildNumber", "", file), "6");
  EXPECT_EQ(GetPrivateProfileString("Setup", "Name", "none", file), "none");
}

// A FIFO would hang the read, a device never end it, a huge file take its size in memory
// many times over: none is read (the default is given, a write fails and leaves the file).
TEST(Profile, RefusesFilesThatAreNotRegularOrTooLarge) {
  TempPrefix prefix;
  const std::filesystem::path folder = prefix.path() / "drive_c";
  std::filesystem::create_directories(folder);
  ASSERT_EQ(::mkfifo((folder / "fifo.ini").c_str(), 0600), 0);
  std::filesystem::create_symlink("/dev/zero", folder / "zero.ini");
  std::string large = "[s]\nk=v\n";
  large += std::string(kProfileMaxFileBytes + 1 - large.size(), ';');
  prefix.write("drive_c/large.ini", large);
  std::string limit = "[s]\nk=v\n";
  limit += std::string(kProfileMaxFileBytes - limit.size(), ';');
  prefix.write("drive_c/limit.ini", limit);
  struct Case {
    const char* file;
    const char* problem;  // empty: read
  } cases[] = {
      {"C:\\fifo.ini", "is not a regular file"},
      {"C:\\zero.ini", "is not a regular file"},
      {"C:\\large.ini", "is larger than 1048576 bytes"},
      {"C:\\limit.ini", ""},
  };
  for (const Case& c : cases) {
    const bool read = *c.problem == '\0';
    EXPECT_EQ(GetPrivateProfileString("s", "k", "dflt", c.file), read ? "v" : "dflt") << c.file;
    const std::string problem = ProfileFileProblem(c.file);
    if (read) {
      EXPECT_EQ(problem, "") << c.file;
    } else {
      EXPECT_NE(problem.find(std::string("\"") + c.file + "\" " + c.problem), std::string::npos) << problem;
    }
    if (!read) {
      EXPECT_NE(WritePrivateProfileString("s", std::string_view("k"), std::string_view("w"), c.file), 0u) << c.file;
    }
  }
  EXPECT_EQ(std::filesystem::file_size(folder / "large.ini"), large.size());
  EXPECT_TRUE(std::filesystem::is_fifo(folder / "fifo.ini"));
}

// The lines of a file at the limit, kept parsed: a small multiple of the file.
TEST(Profile, HoldsASmallMultipleOfTheFile) {
  // The sanitizer's quarantine keeps freed memory resident: the bound is measured in the
  // normal build, the sanitizer build checks the same code for memory errors.
  if (::qd::testing::kAddressSanitizer) GTEST_SKIP() << "peak memory is not measurable under AddressSanitizer";
  TempPrefix prefix;
  std::string text = "[Setup]\n";
  for (int i = 0; text.size() + 24 < kProfileMaxFileBytes; ++i) text += "Key" + std::to_string(1000000 + i) + "=v\n";
  text += "BuildNumber=5\n";
  prefix.write("drive_c/big.ini", text);
  const std::int64_t growth = test::PeakMemoryGrowth([] {
    for (int i = 0; i < 36; ++i)
      if (GetPrivateProfileString("Setup", "BuildNumber", "", "C:\\big.ini") != "5") std::abort();
  });
  ASSERT_GT(growth, 0);
  EXPECT_LT(growth, static_cast<std::int64_t>(8 * text.size())) << "peak growth " << growth;
}

}  // namespace
}  // namespace qd::os
