/*
 * Tests the shared settings helpers against files that the fixture places under its drive_c root.
 * It covers the culture from the global INI file and the resource lookups that depend on it,
 * registry values by type, INI reads, property-string escaping and the shared number helpers.
 * SettingsTest resets the resource provider factory before and after each test, so a factory set
 * in one test never reaches the next. Resource-loading failures are checked through captured event
 * lines; the other helpers are checked through their return values.
 */
#include <fstream>
#include <memory>

#include "common/common_res.h"
#include "common/error_handling.h"
#include "common/global_settings.h"
#include "common/number_manipulation.h"
#include "common/prop_string.h"
#include "common/registry_access.h"
#include "platform/automation/ole_date.h"
#include "platform/automation/safe_array.h"
#include "tests/support/common_fixture.h"
#include "tests/support/file_text.h"

namespace qd {
namespace {

// SetUp and TearDown both restore the default provider, so no test depends on the order in which
// tests run.
class SettingsTest : public testing::CommonFixture {
 protected:
  void SetUp() override {
    CommonFixture::SetUp();
    // An empty factory falls back to the built-in provider, whose English texts the later tests
    // expect.
    basCommonRes::SetResourceProviderFactory({});
  }
  void TearDown() override {
    basCommonRes::SetResourceProviderFactory({});
    CommonFixture::TearDown();
  }
  void WriteAppFile(const std::string& name, const std::string& text) {
    // Files land under root_/drive_c/app, so a call naming "C:\\app\\my.ini" reads the file
    // written here as "my.ini".
    testing::WriteFileText(root_ / "drive_c" / "app" / name, text);
  }
};

// Records the culture it was given and answers from a small table.
class RecordingProvider : public IQdResources {
 public:
  // Keeps only a pointer to the caller's string, so that string must outlive the provider. Here it
  // is a local in the test body.
  explicit RecordingProvider(std::string* culture) : culture_(culture) {}
  void Initialize(const std::string& culture) override { *culture_ = culture; }
  // Returns the name with the culture appended, for example "X" under de-DE gives "X@de-DE". This
  // shows that Initialize ran before the lookup.
  std::string GetString(const std::string& name) override { return name + "@" + *culture_; }

 private:
  std::string* culture_;
};

// With no INI file the culture is en-US. Once the file is written, its quoted value "de-DE" is
// read without the quotes.
TEST_F(SettingsTest, CultureComesFromTheGlobalSettingsFile) {
  EXPECT_EQ(basCommonRes::GetCulture(), "en-US");
  EXPECT_TRUE(Events().empty());  // a missing file is not a failure

  WriteAppFile("PXGLOBAL.INI", "[localization]\r\nculture = \"de-DE\"\r\n[Options]\r\nJetLinkByDS=1\r\n");
  EXPECT_EQ(basCommonRes::GetCulture(), "de-DE");
  // Section and key match without case: "OPTIONS" and "jetlinkbyds" find JetLinkByDS under
  // [Options].
  EXPECT_EQ(CQdGlobalSettings().GetGlobalSetting("OPTIONS", "jetlinkbyds"), "1");
  // An absent key gives an empty string rather than an error.
  EXPECT_EQ(CQdGlobalSettings().GetGlobalSetting("Options", "Missing"), "");

  std::string culture;
  // The factory is called on the next lookup, and the provider receives the culture read from the
  // INI file.
  basCommonRes::SetResourceProviderFactory([&] { return std::make_unique<RecordingProvider>(&culture); });
  EXPECT_EQ(basCommonRes::LoadCommonResString("X"), "X@de-DE");
  EXPECT_EQ(culture, "de-DE");
}

TEST_F(SettingsTest, BuiltInTextsCultureFilesAndTheirFallback) {
  // With no culture file the lookups return the built-in English texts, placeholders such as %1
  // included.
  EXPECT_EQ(basCommonRes::LoadCommonResString("ERROR_TYPE_ID"), "Error");
  EXPECT_EQ(basCommonRes::LoadCommonResString("FIELD_NOT_FOUND_IN_SET_OF_FIELDS"),
            "The field '%1' was not found in the set of fields.");

  WriteAppFile("pxglobal.ini", "[Localization]\r\nCulture=de-AT\r\n");
  // The resource file holds a # comment line. The first entry for a name wins, a written \t
  // becomes a tab, and a line without '=' is ignored.
  WriteAppFile("resources/de.txt",
               "\xEF\xBB\xBF# German\r\nERROR_TYPE_ID = Fehler\r\nbrnPathNotFoundError3=Pfad '%1'\\tfehlt\r\n"
               "ERROR_TYPE_ID=second entry loses\r\nno separator\r\n");
  // The reset makes the next lookup read the newly written INI file and resource file.
  basCommonRes::ResetResourceProvider();
  EXPECT_EQ(basCommonRes::LoadCommonResString("ERROR_TYPE_ID"), "Fehler");  // de-AT falls back to de
  EXPECT_EQ(basCommonRes::LoadCommonResString("brnPathNotFoundError3"), "Pfad '%1'\tfehlt");
  EXPECT_EQ(basCommonRes::LoadCommonResString("WARNING_TYPE_ID"), "Warning");  // missing: en-US
  EXPECT_TRUE(Events().empty());

  // A culture that is not a plain name loads no file.
  WriteAppFile("pxglobal.ini", "[Localization]\r\nCulture=..\\..\\de\r\n");
  // With the culture ..\..\de the lookup gives the built-in "Error" rather than the German text.
  basCommonRes::ResetResourceProvider();
  EXPECT_EQ(basCommonRes::LoadCommonResString("ERROR_TYPE_ID"), "Error");
}

TEST_F(SettingsTest, UnavailableProviderGivesTheIdentifierAndOneLinePerCall) {
  // A factory returning an empty pointer means no provider. Each lookup returns the identifier
  // itself and writes its own line, so two calls give two events.
  basCommonRes::SetResourceProviderFactory([] { return std::unique_ptr<IQdResources>(); });
  EXPECT_EQ(basCommonRes::LoadCommonResString("ERROR_TYPE_ID"), "ERROR_TYPE_ID");
  EXPECT_EQ(basCommonRes::LoadCommonResString("ERROR_TYPE_ID"), "ERROR_TYPE_ID");
  auto events = Events();
  ASSERT_EQ(events.size(), 2u);
  EXPECT_TRUE(
      events[0].text.starts_with(".LoadCommonResString, strIdentifier=ERROR_TYPE_ID, m_strCulture=  @Line#20\t"))
      << events[0].text;

  // An unknown identifier: the culture read in this call is named.
  basCommonRes::SetResourceProviderFactory({});
  os::ClearCapturedApplicationEvents();
  // The built-in provider also returns an unknown identifier as it is, logging the culture read
  // for that call.
  EXPECT_EQ(basCommonRes::LoadCommonResString("NO_SUCH_ID"), "NO_SUCH_ID");
  events = Events();
  ASSERT_EQ(events.size(), 1u);
  EXPECT_TRUE(
      events[0].text.starts_with(".LoadCommonResString, strIdentifier=NO_SUCH_ID, m_strCulture=en-US  @Line#50"))
      << events[0].text;
}

TEST_F(SettingsTest, RegistryValueTypes) {
  // The .reg text defines one value of each kind: hex(2) is an expandable string, dword a 32-bit
  // number, hex binary bytes and hex(7) a multi-string.
  WriteRegistry(
      "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Halvorn\\Server]\r\n"
      "\"Text\"=\"abc\"\r\n"
      "\"Expand\"=hex(2):25,54,4d,50,25,00\r\n"
      "\"Number\"=dword:ffffffff\r\n"
      "\"Bytes\"=hex:01,02\r\n"
      "\"Multi\"=hex(7):61,00,00\r\n");
  struct Case {
    const char* keyPath;
    const char* subKey;
    const char* value;
    Variant expected;
  };
  const Case cases[] = {
      {"SOFTWARE\\Halvorn", "Server", "Text", Variant("abc")},
      {"SOFTWARE\\Halvorn\\", "\\server", "TEXT", Variant("abc")},
      {"SOFTWARE\\Halvorn", "Server", "Expand", Variant("%TMP%")},  // not expanded
      {"SOFTWARE\\Halvorn", "Server", "Number", Variant(-1)},
      {"SOFTWARE\\Halvorn", "Server", "Bytes", Variant("<Binary Data>")},
      {"SOFTWARE\\Halvorn", "Server", "Multi", Variant(0)},
      {"SOFTWARE\\Halvorn", "Server", "Missing", Variant(0)},
      {"SOFTWARE\\Missing", "Server", "Text", Variant(0)},
  };
  for (const Case& c : cases) {
    // Values come back by type: text as text, dword:ffffffff as the signed -1, and binary as a
    // fixed placeholder text. A multi-string, a missing value and a missing key all give the
    // integer 0.
    Variant v = basCQdRegistry::GetRegistryValue(os::RegistryRoot::LocalMachine, c.keyPath, c.subKey, c.value);
    // The type is compared as well as the text, so an integer 0 and the text "0" would not pass as
    // equal.
    EXPECT_EQ(v.Type(), c.expected.Type()) << c.value;
    EXPECT_EQ(v.ToString(), c.expected.ToString()) << c.value;
  }
  // Missing keys and values are quiet: none of them logs a line.
  EXPECT_TRUE(Events().empty());
}

TEST_F(SettingsTest, IniMatchingAndTruncation) {
  std::string longValue(5000, 'v');
  // The file has a ; comment, two sections that differ only in case, a quoted value and one value
  // 5000 characters long.
  WriteAppFile("my.ini", "; comment\r\n[Sec]\r\nKey = 'quoted'\r\nlong=" + longValue + "\r\n[sec]\r\nKey=second\r\n");
  EXPECT_EQ(basCQdRegistry::ReadIniString("C:\\app\\my.ini", "SEC", "key"), "quoted");
  // A value 5000 characters long comes back cut to 4095 characters.
  EXPECT_EQ(basCQdRegistry::ReadIniString("C:\\app\\my.ini", "Sec", "long").size(), 4095u);
  EXPECT_EQ(basCQdRegistry::ReadIniString("C:\\app\\my.ini", "Sec", "none"), "");
  EXPECT_EQ(basCQdRegistry::ReadIniString("C:\\app\\missing.ini", "Sec", "Key"), "");
}

TEST_F(SettingsTest, PropertyStringEscapes) {
  CQdPropString prop;
  // '=', ';' and '&' become %3D, %3B and %26.
  EXPECT_EQ(prop.Encode("a=1;b=2&c"), "a%3D1%3Bb%3D2%26c");
  EXPECT_EQ(prop.Decode(prop.Encode("a=1;b=2&c")), "a=1;b=2&c");
  // Decode only turns back the upper-case escape, so "%3b" stays while "%3B" becomes ';'.
  EXPECT_EQ(prop.Decode("%3b%3B"), "%3b;");
  EXPECT_EQ(prop.Encode("50%"), "50%");
  Variant extra = Variant::MakeArray({Variant("|"), Variant("&")});
  // The extra array adds its characters to the escaped set, so '|' also becomes %7C.
  EXPECT_EQ(prop.Encode("a|b&c", extra), "a%7Cb%26c");
  EXPECT_EQ(prop.Decode("a%7Cb%26c", extra), "a|b&c");
}

TEST_F(SettingsTest, NumberManipulation) {
  CQdNumberManipulation& numbers = SharedNumberManipulation();
  // Each call hands out the same shared instance.
  EXPECT_EQ(&numbers, &SharedNumberManipulation());
  // The value is split into the powers of two it contains, largest first and comma-joined: 13
  // gives "8,4,1". Zero and negative values give "".
  const std::pair<int32_t, const char*> terms[] = {{13, "8,4,1"}, {64, "64"}, {1, "1"}, {0, ""}, {-5, ""}};
  for (const auto& [value, expected] : terms) EXPECT_EQ(numbers.DecomposeNumberInTerms(value), expected) << value;
  // 2147483647 sets every bit below 2^31, so the list begins with 2^30 and then 2^29.
  EXPECT_TRUE(numbers.DecomposeNumberInTerms(2147483647).starts_with("1073741824,536870912,"));

  // Empty and Null give 0. 2.5 gives 2 and 3.5 gives 4, so halves go to the even neighbour. Text
  // that is not a number and 3e10, which is beyond the 32-bit range, give 0. Spaces and the
  // thousands comma in " 1,000 " are accepted.
  const std::pair<Variant, int32_t> longs[] = {
      {Variant(), 0},    {Variant::Null(), 0}, {Variant(2.5), 2},  {Variant(3.5), 4},
      {Variant("7"), 7}, {Variant("x"), 0},    {Variant(3e10), 0}, {Variant(" 1,000 "), 1000},
  };
  // Each case is run through IfNullL and compared with its expected value.
  for (const auto& [value, expected] : longs) EXPECT_EQ(numbers.IfNullL(value), expected);

  EXPECT_EQ(numbers.IfNullD(Variant::Null()), 0.0);
  EXPECT_EQ(numbers.IfNullD(Variant("not a date")), 0.0);
  // Text that reads as a date becomes that date's serial number, the same value DateSerial gives.
  // Text that does not read as a date gives 0.
  EXPECT_EQ(numbers.IfNullD(Variant("2026-12-13")), DateSerial(2026, 12, 13));

  // The first run of digits, with its decimal point, is taken from inside the text: "abc12.5x"
  // gives 12.5.
  EXPECT_EQ(numbers.GetFirstNumericValue(Variant("abc12.5x")), 12.5);
  // The minus sign before the digits is not taken, so "v-3." gives 3.0. Text without digits and
  // Null both give 0.
  EXPECT_EQ(numbers.GetFirstNumericValue(Variant("v-3.")), 3.0);
  EXPECT_EQ(numbers.GetFirstNumericValue(Variant("no digits")), 0.0);
  EXPECT_EQ(numbers.GetFirstNumericValue(Variant::Null()), 0.0);
}

}  // namespace
}  // namespace qd
