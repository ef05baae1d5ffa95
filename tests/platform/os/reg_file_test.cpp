// The .reg reader on inputs its fuzz target found: files that once came back different when
// written and read again, and lines it once read past.
#include "platform/os/reg_file.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "base/text_compare.h"

namespace qd::os {
namespace {

using namespace std::string_literals;

struct RoundTripCase {
  const char* name;
  std::string file;
};

void PrintTo(const RoundTripCase& c, std::ostream* os) { *os << c.name; }

class RegFileRoundTrip : public ::testing::TestWithParam<RoundTripCase> {};

TEST_P(RegFileRoundTrip, WrittenFileReadsBackTheSameValues) {
  RegistryKeyMap keys;
  std::vector<RegistryDiagnostic> diagnostics;
  RegFileFormat format = ParseRegFile(GetParam().file, keys, diagnostics, "in.reg");
  std::string written = FormatRegFile(keys, format);

  RegistryKeyMap again;
  std::vector<RegistryDiagnostic> againDiagnostics;
  ParseRegFile(written, again, againDiagnostics, "written.reg");
  EXPECT_TRUE(againDiagnostics.empty());
  ASSERT_EQ(again.size(), keys.size());
  for (const auto& [folded, key] : keys) {
    SCOPED_TRACE(key.path);
    ASSERT_TRUE(again.count(folded));
    const RegistryKeyData& back = again.at(folded);
    ASSERT_EQ(back.values.size(), key.values.size());
    for (size_t i = 0; i < key.values.size(); ++i) {
      EXPECT_EQ(back.values[i].first, key.values[i].first);
      EXPECT_EQ(back.values[i].second.type, key.values[i].second.type);
      EXPECT_EQ(back.values[i].second.data, key.values[i].second.data);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    FuzzFindings, RegFileRoundTrip,
    ::testing::Values(
        // A string with a NUL inside is written as hex(1), whose data stays UTF-16 in a
        // REGEDIT4 file as the reader takes it.
        RoundTripCase{"Regedit4StringWithNul", "REGEDIT4\n[HKEY_CURRENT_USER\\S]\n\"v\"=\"a\0b\"\n"s},
        RoundTripCase{"Version5StringWithNul",
                      "Windows Registry Editor Version 5.00\n[HKEY_CURRENT_USER\\S]\n\"v\"=\"a\0b\"\n"s}),
    [](const ::testing::TestParamInfo<RoundTripCase>& info) { return std::string(info.param.name); });

// Found by fuzzing: a value line with nothing after '=' read the data's first character
// (the sanitizer build reports it). It is skipped like other data it cannot read.
TEST(RegFile, ValueLineWithoutDataIsSkipped) {
  for (const char* line : {"\"v\"=", "\"v\"=  ", "@="}) {
    SCOPED_TRACE(line);
    RegistryKeyMap keys;
    std::vector<RegistryDiagnostic> diagnostics;
    ParseRegFile(std::string("REGEDIT4\n[HKEY_CURRENT_USER\\S]\n") + line, keys, diagnostics, "in.reg");
    ASSERT_EQ(diagnostics.size(), 1u);
    EXPECT_EQ(diagnostics[0].line, 3);
    EXPECT_NE(diagnostics[0].message.find("unknown value data"), std::string::npos) << diagnostics[0].message;
    ASSERT_TRUE(keys.count(FoldCase("HKEY_CURRENT_USER\\S")));
    EXPECT_TRUE(keys.at(FoldCase("HKEY_CURRENT_USER\\S")).values.empty());
  }
}

}  // namespace
}  // namespace qd::os
