// Whole-file reads of outside files: only regular files, only up to the limit, never a hang.
#include "base/bounded_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "tests/support/peak_memory.h"

namespace qd {
namespace {

// Each test gets its own fresh folder under /tmp from mkdtemp, and TearDown removes it with
// everything inside.
class BoundedFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/qd_bounded_XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    folder_ = pattern;
  }
  void TearDown() override { std::filesystem::remove_all(folder_); }
  // The temporary stream is closed at the end of the statement, so the file is complete before its
  // path is returned.
  std::string Write(const std::string& name, const std::string& bytes) {
    std::ofstream(folder_ / name, std::ios::binary) << bytes;
    return (folder_ / name).string();
  }
  std::filesystem::path folder_;
};

// With a limit of 10, a file of exactly 10 bytes is read and one of 11 is refused, so the limit is
// inclusive.
TEST_F(BoundedFileTest, ReadsOnlyRegularFilesUpToTheLimit) {
  const std::string small = Write("small", "abc");
  const std::string exact = Write("exact", std::string(10, 'x'));
  const std::string large = Write("large", std::string(11, 'x'));
  const std::string fifo = (folder_ / "fifo").string();
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const std::string zero = (folder_ / "zero").string();
  // The link is a regular directory entry but leads to an endless device, so the type check must
  // follow the link.
  std::filesystem::create_symlink("/dev/zero", zero);
  struct Case {
    std::string path;
    FileReadStatus status;
    std::string bytes;
  } cases[] = {
      {small, FileReadStatus::Ok, "abc"},
      {exact, FileReadStatus::Ok, std::string(10, 'x')},
      {large, FileReadStatus::TooLarge, ""},
      {fifo, FileReadStatus::NotRegular, ""},  // no writer: a blocking open would hang
      {zero, FileReadStatus::NotRegular, ""},  // would never end
      {folder_.string(), FileReadStatus::NotRegular, ""},
      {"/dev/null", FileReadStatus::Ok, ""},  // an empty file, as callers mean it
      {(folder_ / "missing").string(), FileReadStatus::Missing, ""},
  };
  for (const Case& c : cases) {
    // Starting from "old" shows that each read, even a refused one, replaces the output instead of
    // leaving stale bytes in it.
    std::string bytes = "old";
    EXPECT_EQ(ReadBoundedFile(c.path, 10, bytes).status, c.status) << c.path;
    EXPECT_EQ(bytes, c.bytes) << c.path;
  }
}

TEST_F(BoundedFileTest, DescribesWhyAFileWasRefused) {
  const std::string large = Write("large", std::string(11, 'x'));
  std::string bytes;
  // Each refusal reason has its own wording, and a missing file adds the system's error text.
  EXPECT_EQ(DescribeFileRead(ReadBoundedFile(large, 10, bytes), "the answers file", large, 10),
            "the answers file \"" + large + "\" is larger than 10 bytes");
  EXPECT_EQ(DescribeFileRead(ReadBoundedFile("/dev/zero", 10, bytes), "the answers file", "/dev/zero", 10),
            "the answers file \"/dev/zero\" is not a regular file");
  const std::string missing = (folder_ / "missing").string();
  EXPECT_EQ(DescribeFileRead(ReadBoundedFile(missing, 10, bytes), "the answers file", missing, 10),
            "the answers file \"" + missing + "\" cannot be read: No such file or directory");
}

TEST_F(BoundedFileTest, HoldsTheFileOnceInMemory) {
  const std::uintmax_t size = 32u << 20;
  const std::string file = Write("big", std::string(size, 'x'));
  // A failed read aborts the process, so a broken read cannot pass as a small growth in memory.
  const std::int64_t growth = test::PeakMemoryGrowth([&] {
    std::string bytes;
    if (!ReadBoundedFile(file, size, bytes).ok() || bytes.size() != size) std::abort();
  });
  ASSERT_GT(growth, 0);
  // Peak growth must stay under 1.25 times the 32 MiB file, which a second full copy held at the
  // same time would exceed.
  EXPECT_LT(growth, static_cast<std::int64_t>(size + size / 4)) << "peak growth " << growth;
}

TEST(CutForDisplay, CutsLongTextsAndSaysHowMuchIsLeftOut) {
  EXPECT_EQ(CutForDisplay("short", 10), "short");
  // "abcdefghi" plus the two bytes of é and "xyz" is 14 bytes; a cut at 10 would split é, so the
  // cut falls at 9 and leaves out 5.
  EXPECT_EQ(CutForDisplay("0123456789abc", 10), "0123456789 ... (3 bytes left out)");
  // Never inside a UTF-8 character: "é" is two bytes.
  EXPECT_EQ(CutForDisplay("abcdefghi\xC3\xA9xyz", 10), "abcdefghi ... (5 bytes left out)");
}

}  // namespace
}  // namespace qd
