/*
 * Exercises the registry store kept in one .reg file: Registry::Open parses it, OpenKey and
 * RootKey hand out RegistryKey handles, and the query, set and delete calls answer with Win32
 * error codes. Each test first writes its own file into a fresh TempPrefix folder. Lines the parse
 * skips become RegistryDiagnostic entries, which reach the handler set with
 * SetRegistryDiagnosticHandler and are also returned by Diagnostics(). Changes are saved in the
 * file's own encoding and header, and the file is read again after it is replaced.
 */
#include "platform/os/registry.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>

#include <gtest/gtest.h>

#include "platform/os/encoding.h"
#include "platform/os/win32_errors.h"
#include "tests/support/peak_memory.h"
#include "tests/support/sanitizer.h"
#include "tests/support/temp_prefix.h"

namespace qd::os {
namespace {

using testing::TempPrefix;

const char kSample[] =
    "Windows Registry Editor Version 5.00\r\n"
    "\r\n"
    "; exported by hand\r\n"
    "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Halvorn]\r\n"
    "\"EventLogLevel\"=dword:00000041\r\n"
    "\"Path\"=\"C:\\\\Program Files\\\\Halvorn\"\r\n"
    "\"Quote\"=\"say \\\"hi\\\"\"\r\n"
    "@=\"default text\"\r\n"
    "\"Bin\"=hex:01,02,ff\r\n"
    "\"Exp\"=hex(2):25,00,54,00,4d,00,50,00,25,00,00,00\r\n"
    "\"Multi\"=hex(7):61,00,00,00,62,00,63,00,00,00,00,00\r\n"
    "\"Q\"=hex(b):01,00,00,00,00,00,00,80\r\n"
    "\"Long\"=hex:00,01,02,\\\r\n"
    "  03,04\r\n"
    "\"Broken\"=dword:xyz\r\n"
    "garbage line\r\n"
    "\"Gone\"=\"x\"\r\n"
    "\"Gone\"=-\r\n"
    "\r\n"
    "[HKLM\\Software\\Halvorn\\Sub]\r\n"
    "\"a\"=\"b\"\r\n"
    "[-HKEY_LOCAL_MACHINE\\SOFTWARE\\Halvorn\\Sub]\r\n"
    "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Halvorn\\Other]\r\n"
    "[HKEY_NOWHERE\\x]\r\n"
    "\"ignored\"=\"1\"\r\n";

// The spelling differs in case from the file's, so every caller also checks case-insensitive key
// paths. EXPECT_EQ is used because gtest's ASSERT macros only compile in functions returning void;
// on failure the returned key is not open.
RegistryKey OpenHalvorn(Registry& registry) {
  RegistryKey key;
  EXPECT_EQ(registry.OpenKey(RegistryRoot::LocalMachine, "software\\HALVORN", key), ERROR_SUCCESS);
  return key;
}

// Each file form of the sample gives the same values.
class RegistryFileForms : public ::testing::TestWithParam<int> {};

TEST_P(RegistryFileForms, ReadsEveryValueType) {
  TempPrefix prefix;
  // Parameter 0 passes the sample's bytes as written and 1 passes the same text converted to
  // UTF-16LE, so the reader has to detect the encoding itself.
  std::string bytes = GetParam() == 0 ? std::string(kSample) : Utf8ToUtf16le(kSample, true);
  auto registry = Registry::Open(prefix.write("system.reg", bytes));
  RegistryKey key = OpenHalvorn(*registry);
  // Path() gives the spelling stored in the file, with the full root name, not the spelling that
  // was asked for.
  EXPECT_EQ(key.Path(), "HKEY_LOCAL_MACHINE\\SOFTWARE\\Halvorn");

  // Q's eight bytes are little-endian, so 01,00,00,00,00,00,00,80 is 0x8000000000000001. Multi's
  // UTF-16 bytes split at each NUL into "a" and "bc". Long checks that the continued hex lines
  // join into five bytes.
  struct Case {
    const char* name;
    RegistryValue expected;
  } cases[] = {
      {"eventloglevel", RegistryValue::FromDWord(0x41)},
      {"Path", RegistryValue::FromString("C:\\Program Files\\Halvorn")},
      {"Quote", RegistryValue::FromString("say \"hi\"")},
      {"", RegistryValue::FromString("default text")},
      {"Bin", {REG_BINARY, std::string("\x01\x02\xff", 3)}},
      {"Exp", RegistryValue::FromString("%TMP%", REG_EXPAND_SZ)},
      {"Multi", RegistryValue::FromMultiString({"a", "bc"})},
      {"Q", RegistryValue::FromQWord(0x8000000000000001ull)},
      {"Long", {REG_BINARY, std::string("\x00\x01\x02\x03\x04", 5)}},
  };
  for (const Case& c : cases) {
    RegistryValue value;
    // The empty name is the default value written as @=, and "eventloglevel" shows that value
    // names also ignore case.
    ASSERT_EQ(key.QueryValue(c.name, value), ERROR_SUCCESS) << c.name;
    EXPECT_EQ(value, c.expected) << c.name;
  }
  RegistryValue value;
  key.QueryValue("Path", value);
  EXPECT_EQ(value.AsString(), "C:\\Program Files\\Halvorn");
  key.QueryValue("Exp", value);
  EXPECT_EQ(value.AsString(), "%TMP%");  // never expanded
  key.QueryValue("Multi", value);
  EXPECT_EQ(value.AsMultiString(), (std::vector<std::string>{"a", "bc"}));
  key.QueryValue("EventLogLevel", value);
  EXPECT_EQ(value.AsDWord(), 0x41u);
  // The typed accessors do not convert: a DWORD has no string form.
  EXPECT_EQ(value.AsString(), std::nullopt);

  EXPECT_EQ(key.QueryValue("Gone", value), ERROR_FILE_NOT_FOUND);    // "name"=- deleted it
  EXPECT_EQ(key.QueryValue("Broken", value), ERROR_FILE_NOT_FOUND);  // skipped, not zero
  RegistryKey sub;
  EXPECT_EQ(key.OpenSubKey("Sub", sub), ERROR_FILE_NOT_FOUND);  // [-key] deleted it
  EXPECT_EQ(key.OpenSubKey("other", sub), ERROR_SUCCESS);
}

INSTANTIATE_TEST_SUITE_P(Utf8AndUtf16, RegistryFileForms, ::testing::Values(0, 1));

TEST(Registry, SkipsMalformedLinesAndReportsEachOnce) {
  TempPrefix prefix;
  std::vector<RegistryDiagnostic> reported;
  // The handler is installed before the store is opened and used, so every report from the parse
  // reaches it.
  SetRegistryDiagnosticHandler([&](const RegistryDiagnostic& d) { reported.push_back(d); });
  auto registry = Registry::Open(prefix.write("system.reg", kSample));
  RegistryKey key = OpenHalvorn(*registry);
  RegistryValue value;
  key.QueryValue("Path", value);
  key.QueryValue("Bin", value);
  // The lambda holds `reported` by reference, so it is removed before the vector goes out of
  // scope; left installed, it would write to a destroyed vector in later tests.
  SetRegistryDiagnosticHandler(nullptr);

  std::vector<int> lines;
  for (const auto& d : reported) lines.push_back(d.line);
  EXPECT_EQ(lines, (std::vector<int>{15, 16, 24}));  // dword:xyz, garbage, unknown root (its value is not repeated)
  EXPECT_NE(reported.at(1).message.find("garbage line"), std::string::npos);
  // The two queries add nothing: the store keeps exactly the three reports from the parse.
  EXPECT_EQ(registry->Diagnostics().size(), 3u);
}

TEST(Registry, MissingKeysAndValuesAndShortBuffers) {
  TempPrefix prefix;
  auto registry = Registry::Open(prefix.write("system.reg", kSample));
  RegistryKey key;
  // A missing key under a known root and a path under an unknown root both fail with
  // ERROR_FILE_NOT_FOUND, and the failed open leaves the key not open.
  EXPECT_EQ(registry->OpenKey("HKLM\\SOFTWARE\\Nobody", key), ERROR_FILE_NOT_FOUND);
  EXPECT_FALSE(key.IsOpen());
  EXPECT_EQ(registry->OpenKey("HKEY_NOWHERE\\x", key), ERROR_FILE_NOT_FOUND);
  key = OpenHalvorn(*registry);

  std::uint32_t type = 0, size = 0;
  // With no buffer, the call reports only the type and the number of bytes the data needs.
  EXPECT_EQ(key.QueryValue("Path", &type, nullptr, &size), ERROR_SUCCESS);
  EXPECT_EQ(type, REG_SZ);
  EXPECT_EQ(size, 2u * (24 + 1));  // UTF-16 with the terminating NUL
  char small[8];
  std::uint32_t smallSize = sizeof small;
  // Eight bytes are fewer than the 50 the string needs, so the call fails with ERROR_MORE_DATA and
  // writes the needed size into smallSize.
  EXPECT_EQ(key.QueryValue("Path", &type, small, &smallSize), ERROR_MORE_DATA);
  EXPECT_EQ(smallSize, size);
  std::uint32_t dword = 0, dwordSize = 4;
  EXPECT_EQ(key.QueryValue("EventLogLevel", &type, &dword, &dwordSize), ERROR_SUCCESS);
  EXPECT_EQ(dword, 0x41u);
  EXPECT_EQ(key.QueryValue("nothing", &type, nullptr, &size), ERROR_FILE_NOT_FOUND);

  // A missing file is an empty registry.
  auto empty = Registry::Open(prefix.path() / "none.reg");
  // A missing file gives an empty store: the predefined roots open, but no key below them does.
  EXPECT_EQ(empty->OpenKey("HKLM\\SOFTWARE", key), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(empty->OpenKey("HKLM", key), ERROR_SUCCESS);
}

TEST(Registry, EnumeratesSubkeysAndValues) {
  TempPrefix prefix;
  // Beta appears only as the parent of Beta\deep, so a key implied by a deeper path is listed like
  // a written one.
  auto registry =
      Registry::Open(prefix.write("system.reg",
                                  "REGEDIT4\n[HKEY_CURRENT_USER\\A\\zeta]\n[HKEY_CURRENT_USER\\A\\Beta\\deep]\n"
                                  "[HKEY_CURRENT_USER\\A\\alpha]\n\"v2\"=\"x\"\n\"V1\"=\"y\"\n"));
  RegistryKey a;
  ASSERT_EQ(registry->OpenKey("hkcu\\a", a), ERROR_SUCCESS);
  std::vector<std::string> names;
  EXPECT_EQ(a.SubKeyNames(names), ERROR_SUCCESS);
  // Subkey names are sorted without regard to case, not kept in file order.
  EXPECT_EQ(names, (std::vector<std::string>{"alpha", "Beta", "zeta"}));
  RegistryKey alpha;
  ASSERT_EQ(a.OpenSubKey("ALPHA", alpha), ERROR_SUCCESS);
  EXPECT_EQ(alpha.ValueNames(names), ERROR_SUCCESS);
  // Value names keep the file's order, v2 before V1.
  EXPECT_EQ(names, (std::vector<std::string>{"v2", "V1"}));
}

TEST(Registry, ChangesAreSavedInTheFormTheFileHad) {
  TempPrefix prefix;
  auto file = prefix.write("system.reg", Utf8ToUtf16le("Windows Registry Editor Version 5.00\r\n\r\n"
                                                       "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Halvorn]\r\n"
                                                       "\"Path\"=\"C:\\\\x\"\r\n",
                                                       true));
  {
    // The inner block ends this store's lifetime before the file is read back and opened again
    // below.
    auto registry = Registry::Open(file);
    RegistryKey root = registry->RootKey(RegistryRoot::LocalMachine), key;
    // One call creates both Setup and Build, neither of which is in the file.
    ASSERT_EQ(root.CreateSubKey("SOFTWARE\\Halvorn\\Setup\\Build", key), ERROR_SUCCESS);
    EXPECT_EQ(key.Path(), "HKEY_LOCAL_MACHINE\\SOFTWARE\\Halvorn\\Setup\\Build");
    // The quotes and the backslash must be escaped when written, and the non-ASCII letters must
    // survive the UTF-16 file unchanged.
    EXPECT_EQ(key.SetValue("Number", RegistryValue::FromString("Ünïcode \"7\" \\ path")), ERROR_SUCCESS);
    EXPECT_EQ(key.SetValue("Raw", RegistryValue::FromBinary(std::string(40, '\x5a'))), ERROR_SUCCESS);
    EXPECT_EQ(key.SetValue("Exp", RegistryValue::FromString("%windir%", REG_EXPAND_SZ)), ERROR_SUCCESS);
    EXPECT_EQ(key.SetValue("Count", RegistryValue::FromDWord(7)), ERROR_SUCCESS);
    EXPECT_EQ(key.DeleteValue("Count"), ERROR_SUCCESS);
    EXPECT_EQ(key.DeleteValue("Count"), ERROR_FILE_NOT_FOUND);
    RegistryKey halvorn = OpenHalvorn(*registry);
    // The lowercase "path" replaces the existing "Path" instead of adding a second value.
    EXPECT_EQ(halvorn.SetValue("path", RegistryValue::FromString("D:\\")), ERROR_SUCCESS);
  }
  std::string bytes = prefix.read("system.reg");
  // The rewritten file keeps the UTF-16LE encoding and the version 5 header the original had.
  ASSERT_EQ(DetectBom(bytes), ByteOrderMark::Utf16LE);
  std::string text = Utf16leToUtf8(bytes);
  EXPECT_EQ(text.rfind("Windows Registry Editor Version 5.00\r\n", 0), 0u);
  EXPECT_NE(text.find("\"Path\"=\"D:\\\\\""), std::string::npos) << text;  // the existing spelling is kept

  auto again = Registry::Open(file);
  RegistryKey key;
  ASSERT_EQ(again->OpenKey("HKLM\\Software\\Halvorn\\Setup\\Build", key), ERROR_SUCCESS);
  RegistryValue value;
  ASSERT_EQ(key.QueryValue("number", value), ERROR_SUCCESS);
  EXPECT_EQ(value.AsString(), "Ünïcode \"7\" \\ path");
  ASSERT_EQ(key.QueryValue("Raw", value), ERROR_SUCCESS);
  EXPECT_EQ(value.data, std::string(40, '\x5a'));  // written over continued lines
  ASSERT_EQ(key.QueryValue("Exp", value), ERROR_SUCCESS);
  EXPECT_EQ(value, RegistryValue::FromString("%windir%", REG_EXPAND_SZ));
  EXPECT_EQ(key.QueryValue("Count", value), ERROR_FILE_NOT_FOUND);
  EXPECT_TRUE(again->Diagnostics().empty());

  RegistryKey root = again->RootKey(RegistryRoot::LocalMachine);
  EXPECT_EQ(root.DeleteSubKey("software\\halvorn"), ERROR_SUCCESS);
  // A key opened before its deletion is not just missing: its queries report ERROR_KEY_DELETED.
  EXPECT_EQ(key.QueryValue("number", value), ERROR_KEY_DELETED);
  EXPECT_EQ(Registry::Open(file)->OpenKey("HKLM\\SOFTWARE\\Halvorn\\Setup", key), ERROR_FILE_NOT_FOUND);
}

TEST(Registry, Regedit4FilesAreAnsiAndStayAnsi) {
  TempPrefix prefix;
  // "caf\xe9" is café in Windows-1252; hex(2) data of REGEDIT4 files is ANSI too.
  auto file = prefix.write("system.reg",
                           "REGEDIT4\r\n\r\n[HKEY_USERS\\x]\r\n\"n\"=\"caf\xe9\"\r\n"
                           "\"e\"=hex(2):63,61,66,e9,00\r\n");
  auto registry = Registry::Open(file);
  RegistryKey key;
  ASSERT_EQ(registry->OpenKey("HKEY_USERS\\X", key), ERROR_SUCCESS);
  RegistryValue value;
  key.QueryValue("n", value);
  // REGEDIT4 strings are read as Windows-1252 and returned as UTF-8.
  EXPECT_EQ(value.AsString(), "café");
  key.QueryValue("e", value);
  // hex(2) data is converted from ANSI as well, so it equals a UTF-8 REG_EXPAND_SZ value.
  EXPECT_EQ(value, RegistryValue::FromString("café", REG_EXPAND_SZ));
  ASSERT_EQ(key.SetValue("m", RegistryValue::FromString("naïve")), ERROR_SUCCESS);
  std::string bytes = prefix.read("system.reg");
  // The file is read while the store is still open, so SetValue has already saved it, and the
  // header is still REGEDIT4.
  EXPECT_EQ(bytes.rfind("REGEDIT4\r\n", 0), 0u);
  // The untouched hex(2) value keeps its ANSI bytes, and the new string is written in
  // Windows-1252, with ï as the single byte 0xEF.
  EXPECT_NE(bytes.find("\"e\"=hex(2):63,61,66,e9,00"), std::string::npos) << bytes;
  EXPECT_NE(bytes.find("\"m\"=\"na\xefve\""), std::string::npos) << bytes;
}

TEST(Registry, ReadsTheFileAgainWhenItChanges) {
  TempPrefix prefix;
  auto file = prefix.write("system.reg", "REGEDIT4\n[HKLM\\S]\n\"v\"=dword:00000001\n");
  auto registry = Registry::Open(file);
  RegistryKey key;
  ASSERT_EQ(registry->OpenKey("HKLM\\S", key), ERROR_SUCCESS);
  RegistryValue value;
  key.QueryValue("v", value);
  EXPECT_EQ(value.AsDWord(), 1u);
  prefix.write("system.reg.new", "REGEDIT4\n[HKLM\\S]\n\"v\"=dword:00000002\n");
  std::filesystem::rename(prefix.path() / "system.reg.new", file);  // as an editor saving atomically would
  // The handle opened before the rename sees the new value, so its lookups go to the reloaded file
  // rather than to a copy held by the key.
  key.QueryValue("v", value);
  EXPECT_EQ(value.AsDWord(), 2u);
}

TEST(Registry, RewritingAFileWithSkippedLinesKeepsTheOriginal) {
  TempPrefix prefix;
  auto registry = Registry::Open(prefix.write("system.reg", kSample));
  RegistryKey key = OpenHalvorn(*registry);
  // The parsed keys do not hold the sample's skipped lines; the exact original bytes are kept in
  // system.reg.bak.
  ASSERT_EQ(key.SetValue("New", RegistryValue::FromDWord(1)), ERROR_SUCCESS);
  EXPECT_EQ(prefix.read("system.reg.bak"), kSample);
}

// A file that is not a regular one, or one over the size limit, is never read
// (a FIFO would block, a device would never end) nor written: the store is empty,
// says why, and refuses changes.
TEST(Registry, RefusesFilesThatAreNotRegularOrTooLarge) {
  TempPrefix prefix;
  const std::string small = "REGEDIT4\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\Halvorn]\n\"A\"=\"1\"\n";
  std::filesystem::path fifo = prefix.path() / "fifo.reg";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  std::filesystem::path device = prefix.path() / "zero.reg";
  // /dev/zero never reaches end of file, and a link to it must be judged by what it points to.
  std::filesystem::create_symlink("/dev/zero", device);
  // This file is opened with a limit one byte below its size, which tests the size check without
  // writing a large file.
  std::filesystem::path large = prefix.write("large.reg", small);

  struct Case {
    std::filesystem::path file;
    std::uintmax_t maxFileSize;
    const char* reason;
  } cases[] = {
      {fifo, Registry::kMaxFileSize, "not a regular file"},
      {device, Registry::kMaxFileSize, "not a regular file"},
      {large, small.size() - 1, "larger than"},
  };
  for (const Case& c : cases) {
    auto registry = Registry::Open(c.file, c.maxFileSize);
    RegistryKey key;
    EXPECT_EQ(registry->OpenKey("HKLM\\SOFTWARE\\Halvorn", key), ERROR_FILE_NOT_FOUND) << c.file;
    // The roots still open in a refused store, so the write below reaches the file check rather
    // than failing at the open.
    ASSERT_EQ(registry->OpenKey("HKLM", key), ERROR_SUCCESS);
    EXPECT_NE(key.SetValue("B", RegistryValue::FromDWord(1)), ERROR_SUCCESS) << c.file;
    auto diagnostics = registry->Diagnostics();
    ASSERT_EQ(diagnostics.size(), 1u) << c.file;
    EXPECT_NE(diagnostics[0].message.find(c.reason), std::string::npos) << diagnostics[0].message;
  }
  struct stat st {};
  // The refused writes left every file as it was: the link is still a link, the FIFO is still a
  // FIFO, and the large file keeps its bytes and size.
  EXPECT_TRUE(::lstat(device.c_str(), &st) == 0 && S_ISLNK(st.st_mode));
  EXPECT_TRUE(::stat(fifo.c_str(), &st) == 0 && S_ISFIFO(st.st_mode));
  EXPECT_EQ(prefix.read("large.reg"), small);
  EXPECT_EQ(std::filesystem::file_size(large), small.size());

  // At the limit the file is read.
  auto registry = Registry::Open(large, small.size());
  RegistryKey key;
  // The limit is inclusive: a file of exactly maxFileSize bytes is read.
  EXPECT_EQ(registry->OpenKey("HKLM\\SOFTWARE\\Halvorn", key), ERROR_SUCCESS);
}

// Every parent of a key is a key too, so a very deep or long key path is
// skipped with a diagnostic instead of costing memory in the square of its depth;
// the rest of the file is read.
TEST(Registry, KeyPathsBeyondTheBoundsAreSkipped) {
  auto pathOfDepth = [](std::size_t depth, const std::string& part) {
    std::string path = "HKEY_CURRENT_USER";
    for (std::size_t i = 0; i < depth; ++i) path += "\\" + part;
    return path;
  };
  std::string longName(kMaxRegistryKeyPathLength, 'n');
  // "HKEY_CURRENT_USER\\" is 18 characters, so the first long-name path is exactly
  // kMaxRegistryKeyPathLength long and is kept, while the second is 18 over. The depth cases sit
  // at the limit, one level past it and far past it.
  struct Case {
    std::string path;
    bool kept;
  } cases[] = {
      {pathOfDepth(kMaxRegistryKeyDepth, "k"), true},
      {pathOfDepth(kMaxRegistryKeyDepth + 1, "k"), false},
      {pathOfDepth(30000, "k"), false},
      {"HKEY_CURRENT_USER\\" + longName.substr(0, kMaxRegistryKeyPathLength - 18), true},
      {"HKEY_CURRENT_USER\\" + longName, false},
  };
  for (const Case& c : cases) {
    TempPrefix prefix;
    auto registry = Registry::Open(prefix.write(
        "system.reg", "REGEDIT4\n[" + c.path + "]\n\"v\"=\"1\"\n[HKEY_CURRENT_USER\\After]\n\"w\"=\"2\"\n"));
    RegistryKey key;
    EXPECT_EQ(registry->OpenKey(c.path, key), c.kept ? ERROR_SUCCESS : ERROR_FILE_NOT_FOUND) << c.path.size();
    // The key after the skipped one is still read: a bad key path does not end the parse.
    EXPECT_EQ(registry->OpenKey("HKCU\\After", key), ERROR_SUCCESS);
    auto diagnostics = registry->Diagnostics();
    EXPECT_EQ(diagnostics.size(), c.kept ? 0u : 1u) << c.path.size();
    if (!c.kept && !diagnostics.empty()) {
      EXPECT_EQ(diagnostics[0].line, 2);
      EXPECT_NE(diagnostics[0].message.find("deeper than 512 levels"), std::string::npos);
      // Even for the 30000-level path the message stays under 1000 characters, so the path is not
      // quoted in full.
      EXPECT_LT(diagnostics[0].message.size(), 1000u);
    }
    // Through the API the same bound holds.
    RegistryKey root;
    ASSERT_EQ(registry->OpenKey("HKCU", root), ERROR_SUCCESS);
    // substr(18) strips "HKEY_CURRENT_USER\\" and leaves a path relative to HKCU; a path that
    // breaks a bound is refused with ERROR_INVALID_PARAMETER.
    EXPECT_EQ(root.CreateSubKey(c.path.substr(18), key), c.kept ? ERROR_SUCCESS : ERROR_INVALID_PARAMETER);
  }
}

// Values are found by name in any case among many; a deletion keeps the order
// and the lookups of the values after it.
TEST(Registry, ManyValuesInOneKeyAreFoundByNameInAnyCase) {
  TempPrefix prefix;
  const int count = 20000;
  std::string text = "REGEDIT4\n[HKEY_CURRENT_USER\\Many]\n";
  // Value0 to Value19999 hold i % 10, so Value9 and Value19999 both hold 9.
  for (int i = 0; i < count; ++i) text += "\"Value" + std::to_string(i) + "\"=dword:" + std::to_string(i % 10) + "\n";
  // Later lines in another case replace Value7 and delete Value8, which leaves count - 1 names.
  text += "\"value7\"=\"replaced\"\n\"VALUE8\"=-\n";
  auto registry = Registry::Open(prefix.write("system.reg", text));
  RegistryKey key;
  ASSERT_EQ(registry->OpenKey("HKCU\\Many", key), ERROR_SUCCESS);
  std::vector<std::string> names;
  key.ValueNames(names);
  ASSERT_EQ(names.size(), static_cast<std::size_t>(count - 1));
  EXPECT_EQ(names[7], "Value7");  // the first spelling stays
  EXPECT_EQ(names[8], "Value9");
  struct Case {
    std::string name;
    std::optional<RegistryValue> expected;
  } cases[] = {
      {"VALUE7", RegistryValue::FromString("replaced")},
      {"value8", std::nullopt},
      {"vAlUe9", RegistryValue::FromDWord(9)},
      {"value19999", RegistryValue::FromDWord(9)},
      {"Value20000", std::nullopt},
  };
  for (const Case& c : cases) {
    RegistryValue value;
    EXPECT_EQ(key.QueryValue(c.name, value), c.expected ? ERROR_SUCCESS : ERROR_FILE_NOT_FOUND) << c.name;
    if (c.expected) {
      EXPECT_EQ(value, *c.expected) << c.name;
    }
  }
  // After the first value is deleted and another is changed by a differently cased name, the later
  // lookups and the order must stay intact.
  ASSERT_EQ(key.DeleteValue("VALUE0"), ERROR_SUCCESS);
  ASSERT_EQ(key.SetValue("value1", RegistryValue::FromDWord(42)), ERROR_SUCCESS);
  RegistryValue value;
  EXPECT_EQ(key.QueryValue("Value1", value), ERROR_SUCCESS);
  EXPECT_EQ(value, RegistryValue::FromDWord(42));
  EXPECT_EQ(key.QueryValue("Value19999", value), ERROR_SUCCESS);
  EXPECT_EQ(value, RegistryValue::FromDWord(9));
  key.ValueNames(names);
  EXPECT_EQ(names.front(), "Value1");
  EXPECT_EQ(names.size(), static_cast<std::size_t>(count - 2));
}

TEST(Registry, MachineRegistryIsThePrefixFile) {
  TempPrefix prefix;
  prefix.write("system.reg", "REGEDIT4\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\Halvorn]\n\"EventLogLevel\"=dword:00000001\n");
  // Machine() is given no path and opens system.reg in the folder of the TempPrefix in scope, as
  // File() shows.
  auto registry = Registry::Machine();
  EXPECT_EQ(registry->File(), prefix.path() / "system.reg");
  RegistryKey key;
  EXPECT_EQ(registry->OpenKey("HKEY_LOCAL_MACHINE\\SOFTWARE\\Halvorn", key), ERROR_SUCCESS);
}

}  // namespace
}  // namespace qd::os

namespace qd::os {
namespace {

// Key lines that each add hundreds of parents under a new name: the parents a file implies
// are kept within a budget proportional to the file, so memory grows with the file, not
// with the square of the depth. The lines within the budget are read with their values.
TEST(Registry, ParentsImpliedByDeepKeysStayWithinABudgetOfTheFile) {
  // The sanitizer's quarantine keeps freed memory resident: the bound is measured in the
  // normal build, the sanitizer build checks the same code for memory errors.
  if (::qd::testing::kAddressSanitizer) GTEST_SKIP() << "peak memory is not measurable under AddressSanitizer";
  TempPrefix prefix;
  std::string text = "REGEDIT4\n";
  std::string deep;
  // Each level adds 28 characters, so a key path runs about 14000 characters, 500 levels deep,
  // under a name k<i> that differs per line; no line shares its parents with another.
  for (int level = 0; level < 500; ++level) deep += "\\abcdefghijklmnopqrstuvwxyz0";
  // Lines are added until the file reaches 4 << 20 bytes, about 300 lines. Keeping every implied
  // parent would store about 500 paths averaging 7000 characters per line, near a gigabyte in all.
  for (int i = 0; text.size() < (4u << 20); ++i)
    text += "[HKEY_LOCAL_MACHINE\\k" + std::to_string(i) + deep + "]\n\"v\"=\"x\"\n";
  const std::filesystem::path file = prefix.write("system.reg", text);
  const std::int64_t growth = test::PeakMemoryGrowth([&] {
    auto registry = Registry::Open(file);
    RegistryKey key;
    if (registry->OpenKey("HKLM\\k0" + deep, key) != ERROR_SUCCESS) std::abort();
    auto diagnostics = registry->Diagnostics();
    // Once the budget is used up, the parse reports it with a diagnostic about parent keys.
    if (diagnostics.empty() || diagnostics[0].message.find("parent keys") == std::string::npos) std::abort();
  });
  ASSERT_GT(growth, 0);
  // Peak growth must stay under 12 times the file size, a bound linear in that size.
  EXPECT_LT(growth, static_cast<std::int64_t>(12 * text.size())) << "peak growth " << growth;
}

}  // namespace
}  // namespace qd::os
