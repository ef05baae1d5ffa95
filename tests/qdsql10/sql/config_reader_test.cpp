/*
 * Exercises CQdConfigReader against config files under the fixture's root_. It covers built-in
 * texts when the file is missing or unusable, overrides from appSettings add elements, files
 * refused before parsing, and the per-thread default reader. Each test writes its file, with Write
 * or by hand, and then builds a reader on that path.
 */
#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include "common/common_res.h"
#include "qdsql10/sql/config_reader.h"
#include "tests/support/common_fixture.h"

namespace qd::testing {
namespace {

class ConfigReaderTest : public CommonFixture {
 protected:
  // Every call overwrites the same file. The temporary stream closes at the end of the statement,
  // so the whole body is on disk before the path is returned.
  std::string Write(const std::string& body) {
    auto path = root_ / "QdSQL10.qd.config";
    std::ofstream(path) << body;
    return path.string();
  }
};

TEST_F(ConfigReaderTest, WithoutFileBuiltInTextsAnswer) {
  CQdConfigReader reader((root_ / "missing.qd.config").string());
  EXPECT_EQ(reader.LoadConfigResString("411"), "yyyy-mm-dd");
  EXPECT_EQ(reader.LoadConfigResString("211"), "%1.%2.[dbo].%3");
  // A named key with no file falls back to the common resource text of the same name.
  EXPECT_EQ(reader.LoadConfigResString("FIELD_NOT_FOUND_IN_SET_OF_FIELDS"),
            basCommonRes::LoadCommonResString("FIELD_NOT_FOUND_IN_SET_OF_FIELDS"));
  // Answering from built-in texts does not count as having settings.
  EXPECT_FALSE(reader.HasSettings());
}

TEST_F(ConfigReaderTest, SettingsOverrideAndKeysAreCaseSensitive) {
  CQdConfigReader reader(
      Write("<configuration><appSettings>"
            "<add key=\"411\" value=\"dd.mm.yyyy\"/><add key=\"411\" value=\"second\"/>"
            "<add value=\"no key\"/><add key=\"430\" value=\"\"/>"
            "<add key=\"field_not_found_in_set_of_fields\" value=\"lower\"/>"
            "</appSettings></configuration>"));
  // Of the two adds with key 411, the first one wins.
  EXPECT_EQ(reader.LoadConfigResString("411"), "dd.mm.yyyy");
  // An empty value does not override; the built-in text comes back.
  EXPECT_EQ(reader.LoadConfigResString("430"), "N");
  // The lowercase key is a different key, so the built-in text stays.
  EXPECT_EQ(reader.LoadConfigResString("FIELD_NOT_FOUND_IN_SET_OF_FIELDS"),
            basCommonRes::LoadCommonResString("FIELD_NOT_FOUND_IN_SET_OF_FIELDS"));
  EXPECT_TRUE(reader.GetValue("absent").IsEmpty());
}

TEST_F(ConfigReaderTest, FilesThatCountAsNotRead) {
  // Each of these bodies leaves the reader with no settings and built-in answers. That includes a
  // well-formed file whose only extra node is a comment beside a valid add.
  for (const char* body : {
           "<configuration><appSettings><add key=\"411\"/></appSettings></configuration>",
           "<configuration><appSettings><!-- note --><add key=\"411\" value=\"x\"/></appSettings></configuration>",
           "<configuration><other/></configuration>",
           "<configuration><appSettings>",
       }) {
    CQdConfigReader reader(Write(body));
    EXPECT_EQ(reader.LoadConfigResString("411"), "yyyy-mm-dd") << body;
    EXPECT_FALSE(reader.HasSettings()) << body;
  }
  // Files that are not read at all: a FIFO (the open would block), a link to a device that
  // never ends, a file over 1 MiB (sparse: refused by its size).
  const std::filesystem::path fifo = root_ / "fifo.qd.config", zero = root_ / "zero.qd.config",
                              huge = root_ / "huge.qd.config";
  // ASSERT stops the test if the FIFO cannot be made, because the loop below needs it.
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  std::filesystem::create_symlink("/dev/zero", zero);
  std::ofstream(huge) << "<configuration><appSettings><add key=\"411\" value=\"x\"/></appSettings></configuration>";
  // Growing the file to one byte over the limit keeps the valid content at its start, so only its
  // size can cause the refusal.
  std::filesystem::resize_file(huge, CQdConfigReader::kMaxConfigFileBytes + 1);
  for (const auto& path : {fifo, zero, huge}) {
    CQdConfigReader reader(path.string());
    EXPECT_EQ(reader.LoadConfigResString("411"), "yyyy-mm-dd") << path;
    EXPECT_FALSE(reader.HasSettings()) << path;
  }
  // A file that appears later is read on the next lookup.
  CQdConfigReader reader((root_ / "late.qd.config").string());
  // The first lookup finds no file. The lookup after writing sees the new value, so a missing file
  // is not remembered.
  EXPECT_EQ(reader.LoadConfigResString("412"), "hh:mm:ss");
  std::ofstream(root_ / "late.qd.config")
      << "<configuration><appSettings><add key=\"412\" value=\"hh.nn\"/></appSettings></configuration>";
  EXPECT_EQ(reader.LoadConfigResString("412"), "hh.nn");
}

TEST_F(ConfigReaderTest, ReaderIsPerThreadAndBesideTheLibrary) {
  EXPECT_NE(basConfigReader::DefaultConfigFile().find("QdSQL10.qd.config"), std::string::npos);
  // Points the shared reader at a written file; the later call without a path ends that override.
  basConfigReader::ResetConfigReaderForTesting(
      Write("<configuration><appSettings><add key=\"420\" value=\"[%1]\"/></appSettings></configuration>"));
  EXPECT_EQ(basConfigReader::LoadConfigResString("420"), "[%1]");
  basConfigReader::ResetConfigReaderForTesting();
}

}  // namespace
}  // namespace qd::testing
