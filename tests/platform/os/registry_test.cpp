#include "platform/os/registry.h"

#include <gtest/gtest.h>

#include "platform/os/encoding.h"
#include "platform/os/win32_errors.h"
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

RegistryKey openHalvorn(Registry& registry) {
    RegistryKey key;
    EXPECT_EQ(registry.openKey(RegistryRoot::LocalMachine, "software\\HALVORN", key), ERROR_SUCCESS);
    return key;
}

// Each file form of the sample gives the same values.
class RegistryFileForms : public ::testing::TestWithParam<int> {};

TEST_P(RegistryFileForms, ReadsEveryValueType) {
    TempPrefix prefix;
    std::string bytes = GetParam() == 0 ? std::string(kSample) : utf8ToUtf16le(kSample, true);
    auto registry = Registry::open(prefix.write("system.reg", bytes));
    RegistryKey key = openHalvorn(*registry);
    EXPECT_EQ(key.path(), "HKEY_LOCAL_MACHINE\\SOFTWARE\\Halvorn");

    struct Case {
        const char* name;
        RegistryValue expected;
    } cases[] = {
        {"eventloglevel", RegistryValue::fromDWord(0x41)},
        {"Path", RegistryValue::fromString("C:\\Program Files\\Halvorn")},
        {"Quote", RegistryValue::fromString("say \"hi\"")},
        {"", RegistryValue::fromString("default text")},
        {"Bin", {REG_BINARY, std::string("\x01\x02\xff", 3)}},
        {"Exp", RegistryValue::fromString("%TMP%", REG_EXPAND_SZ)},
        {"Multi", RegistryValue::fromMultiString({"a", "bc"})},
        {"Q", RegistryValue::fromQWord(0x8000000000000001ull)},
        {"Long", {REG_BINARY, std::string("\x00\x01\x02\x03\x04", 5)}},
    };
    for (const Case& c : cases) {
        RegistryValue value;
        ASSERT_EQ(key.queryValue(c.name, value), ERROR_SUCCESS) << c.name;
        EXPECT_EQ(value, c.expected) << c.name;
    }
    RegistryValue value;
    key.queryValue("Path", value);
    EXPECT_EQ(value.asString(), "C:\\Program Files\\Halvorn");
    key.queryValue("Exp", value);
    EXPECT_EQ(value.asString(), "%TMP%");  // never expanded
    key.queryValue("Multi", value);
    EXPECT_EQ(value.asMultiString(), (std::vector<std::string>{"a", "bc"}));
    key.queryValue("EventLogLevel", value);
    EXPECT_EQ(value.asDWord(), 0x41u);
    EXPECT_EQ(value.asString(), std::nullopt);

    EXPECT_EQ(key.queryValue("Gone", value), ERROR_FILE_NOT_FOUND);    // "name"=- deleted it
    EXPECT_EQ(key.queryValue("Broken", value), ERROR_FILE_NOT_FOUND);  // skipped, not zero
    RegistryKey sub;
    EXPECT_EQ(key.openSubKey("Sub", sub), ERROR_FILE_NOT_FOUND);  // [-key] deleted it
    EXPECT_EQ(key.openSubKey("other", sub), ERROR_SUCCESS);
}

INSTANTIATE_TEST_SUITE_P(Utf8AndUtf16, RegistryFileForms, ::testing::Values(0, 1));

TEST(Registry, SkipsMalformedLinesAndReportsEachOnce) {
    TempPrefix prefix;
    std::vector<RegistryDiagnostic> reported;
    setRegistryDiagnosticHandler([&](const RegistryDiagnostic& d) { reported.push_back(d); });
    auto registry = Registry::open(prefix.write("system.reg", kSample));
    RegistryKey key = openHalvorn(*registry);
    RegistryValue value;
    key.queryValue("Path", value);
    key.queryValue("Bin", value);
    setRegistryDiagnosticHandler(nullptr);

    std::vector<int> lines;
    for (const auto& d : reported) lines.push_back(d.line);
    EXPECT_EQ(lines, (std::vector<int>{15, 16, 24}));  // dword:xyz, garbage, unknown root (its value is not repeated)
    EXPECT_NE(reported.at(1).message.find("garbage line"), std::string::npos);
    EXPECT_EQ(registry->diagnostics().size(), 3u);
}

TEST(Registry, MissingKeysAndValuesAndShortBuffers) {
    TempPrefix prefix;
    auto registry = Registry::open(prefix.write("system.reg", kSample));
    RegistryKey key;
    EXPECT_EQ(registry->openKey("HKLM\\SOFTWARE\\Nobody", key), ERROR_FILE_NOT_FOUND);
    EXPECT_FALSE(key.isOpen());
    EXPECT_EQ(registry->openKey("HKEY_NOWHERE\\x", key), ERROR_FILE_NOT_FOUND);
    key = openHalvorn(*registry);

    std::uint32_t type = 0, size = 0;
    EXPECT_EQ(key.queryValue("Path", &type, nullptr, &size), ERROR_SUCCESS);
    EXPECT_EQ(type, REG_SZ);
    EXPECT_EQ(size, 2u * (24 + 1));  // UTF-16 with the terminating NUL
    char small[8];
    std::uint32_t smallSize = sizeof small;
    EXPECT_EQ(key.queryValue("Path", &type, small, &smallSize), ERROR_MORE_DATA);
    EXPECT_EQ(smallSize, size);
    std::uint32_t dword = 0, dwordSize = 4;
    EXPECT_EQ(key.queryValue("EventLogLevel", &type, &dword, &dwordSize), ERROR_SUCCESS);
    EXPECT_EQ(dword, 0x41u);
    EXPECT_EQ(key.queryValue("nothing", &type, nullptr, &size), ERROR_FILE_NOT_FOUND);

    // A missing file is an empty registry.
    auto empty = Registry::open(prefix.path() / "none.reg");
    EXPECT_EQ(empty->openKey("HKLM\\SOFTWARE", key), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(empty->openKey("HKLM", key), ERROR_SUCCESS);
}

TEST(Registry, EnumeratesSubkeysAndValues) {
    TempPrefix prefix;
    auto registry = Registry::open(prefix.write("system.reg",
                                                "REGEDIT4\n[HKEY_CURRENT_USER\\A\\zeta]\n[HKEY_CURRENT_USER\\A\\Beta\\deep]\n"
                                                "[HKEY_CURRENT_USER\\A\\alpha]\n\"v2\"=\"x\"\n\"V1\"=\"y\"\n"));
    RegistryKey a;
    ASSERT_EQ(registry->openKey("hkcu\\a", a), ERROR_SUCCESS);
    std::vector<std::string> names;
    EXPECT_EQ(a.subKeyNames(names), ERROR_SUCCESS);
    EXPECT_EQ(names, (std::vector<std::string>{"alpha", "Beta", "zeta"}));
    RegistryKey alpha;
    ASSERT_EQ(a.openSubKey("ALPHA", alpha), ERROR_SUCCESS);
    EXPECT_EQ(alpha.valueNames(names), ERROR_SUCCESS);
    EXPECT_EQ(names, (std::vector<std::string>{"v2", "V1"}));
}

TEST(Registry, ChangesAreSavedInTheFormTheFileHad) {
    TempPrefix prefix;
    auto file = prefix.write("system.reg", utf8ToUtf16le("Windows Registry Editor Version 5.00\r\n\r\n"
                                                         "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Halvorn]\r\n"
                                                         "\"Path\"=\"C:\\\\x\"\r\n",
                                                         true));
    {
        auto registry = Registry::open(file);
        RegistryKey root = registry->rootKey(RegistryRoot::LocalMachine), key;
        ASSERT_EQ(root.createSubKey("SOFTWARE\\Halvorn\\Setup\\Build", key), ERROR_SUCCESS);
        EXPECT_EQ(key.path(), "HKEY_LOCAL_MACHINE\\SOFTWARE\\Halvorn\\Setup\\Build");
        EXPECT_EQ(key.setValue("Number", RegistryValue::fromString("Ünïcode \"7\" \\ path")), ERROR_SUCCESS);
        EXPECT_EQ(key.setValue("Raw", RegistryValue::fromBinary(std::string(40, '\x5a'))), ERROR_SUCCESS);
        EXPECT_EQ(key.setValue("Exp", RegistryValue::fromString("%windir%", REG_EXPAND_SZ)), ERROR_SUCCESS);
        EXPECT_EQ(key.setValue("Count", RegistryValue::fromDWord(7)), ERROR_SUCCESS);
        EXPECT_EQ(key.deleteValue("Count"), ERROR_SUCCESS);
        EXPECT_EQ(key.deleteValue("Count"), ERROR_FILE_NOT_FOUND);
        RegistryKey halvorn = openHalvorn(*registry);
        EXPECT_EQ(halvorn.setValue("path", RegistryValue::fromString("D:\\")), ERROR_SUCCESS);
    }
    std::string bytes = prefix.read("system.reg");
    ASSERT_EQ(detectBom(bytes), ByteOrderMark::Utf16LE);
    std::string text = utf16leToUtf8(bytes);
    EXPECT_EQ(text.rfind("Windows Registry Editor Version 5.00\r\n", 0), 0u);
    EXPECT_NE(text.find("\"Path\"=\"D:\\\\\""), std::string::npos) << text;  // the existing spelling is kept

    auto again = Registry::open(file);
    RegistryKey key;
    ASSERT_EQ(again->openKey("HKLM\\Software\\Halvorn\\Setup\\Build", key), ERROR_SUCCESS);
    RegistryValue value;
    ASSERT_EQ(key.queryValue("number", value), ERROR_SUCCESS);
    EXPECT_EQ(value.asString(), "Ünïcode \"7\" \\ path");
    ASSERT_EQ(key.queryValue("Raw", value), ERROR_SUCCESS);
    EXPECT_EQ(value.data, std::string(40, '\x5a'));  // written over continued lines
    ASSERT_EQ(key.queryValue("Exp", value), ERROR_SUCCESS);
    EXPECT_EQ(value, RegistryValue::fromString("%windir%", REG_EXPAND_SZ));
    EXPECT_EQ(key.queryValue("Count", value), ERROR_FILE_NOT_FOUND);
    EXPECT_TRUE(again->diagnostics().empty());

    RegistryKey root = again->rootKey(RegistryRoot::LocalMachine);
    EXPECT_EQ(root.deleteSubKey("software\\halvorn"), ERROR_SUCCESS);
    EXPECT_EQ(key.queryValue("number", value), ERROR_KEY_DELETED);
    EXPECT_EQ(Registry::open(file)->openKey("HKLM\\SOFTWARE\\Halvorn\\Setup", key), ERROR_FILE_NOT_FOUND);
}

TEST(Registry, Regedit4FilesAreAnsiAndStayAnsi) {
    TempPrefix prefix;
    // "caf\xe9" is café in Windows-1252; hex(2) data of REGEDIT4 files is ANSI too.
    auto file = prefix.write("system.reg", "REGEDIT4\r\n\r\n[HKEY_USERS\\x]\r\n\"n\"=\"caf\xe9\"\r\n"
                                           "\"e\"=hex(2):63,61,66,e9,00\r\n");
    auto registry = Registry::open(file);
    RegistryKey key;
    ASSERT_EQ(registry->openKey("HKEY_USERS\\X", key), ERROR_SUCCESS);
    RegistryValue value;
    key.queryValue("n", value);
    EXPECT_EQ(value.asString(), "café");
    key.queryValue("e", value);
    EXPECT_EQ(value, RegistryValue::fromString("café", REG_EXPAND_SZ));
    ASSERT_EQ(key.setValue("m", RegistryValue::fromString("naïve")), ERROR_SUCCESS);
    std::string bytes = prefix.read("system.reg");
    EXPECT_EQ(bytes.rfind("REGEDIT4\r\n", 0), 0u);
    EXPECT_NE(bytes.find("\"e\"=hex(2):63,61,66,e9,00"), std::string::npos) << bytes;
    EXPECT_NE(bytes.find("\"m\"=\"na\xefve\""), std::string::npos) << bytes;
}

TEST(Registry, ReadsTheFileAgainWhenItChanges) {
    TempPrefix prefix;
    auto file = prefix.write("system.reg", "REGEDIT4\n[HKLM\\S]\n\"v\"=dword:00000001\n");
    auto registry = Registry::open(file);
    RegistryKey key;
    ASSERT_EQ(registry->openKey("HKLM\\S", key), ERROR_SUCCESS);
    RegistryValue value;
    key.queryValue("v", value);
    EXPECT_EQ(value.asDWord(), 1u);
    prefix.write("system.reg.new", "REGEDIT4\n[HKLM\\S]\n\"v\"=dword:00000002\n");
    std::filesystem::rename(prefix.path() / "system.reg.new", file);  // as an editor saving atomically would
    key.queryValue("v", value);
    EXPECT_EQ(value.asDWord(), 2u);
}

TEST(Registry, RewritingAFileWithSkippedLinesKeepsTheOriginal) {
    TempPrefix prefix;
    auto registry = Registry::open(prefix.write("system.reg", kSample));
    RegistryKey key = openHalvorn(*registry);
    ASSERT_EQ(key.setValue("New", RegistryValue::fromDWord(1)), ERROR_SUCCESS);
    EXPECT_EQ(prefix.read("system.reg.bak"), kSample);
}

TEST(Registry, MachineRegistryIsThePrefixFile) {
    TempPrefix prefix;
    prefix.write("system.reg", "REGEDIT4\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\Halvorn]\n\"EventLogLevel\"=dword:00000001\n");
    auto registry = Registry::machine();
    EXPECT_EQ(registry->file(), prefix.path() / "system.reg");
    RegistryKey key;
    EXPECT_EQ(registry->openKey("HKEY_LOCAL_MACHINE\\SOFTWARE\\Halvorn", key), ERROR_SUCCESS);
}

}  // namespace
}  // namespace qd::os
