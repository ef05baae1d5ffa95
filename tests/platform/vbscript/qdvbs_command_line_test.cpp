// The console runner's own arguments: help, usage and a missing script.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "tests/support/temp_folder.h"

namespace qd::vbs::testing {
namespace {

struct Outcome {
  int status = -1;
  std::string out;
};

// Runs build/bin/qdvbs with the arguments; stdout and stderr together.
Outcome Qdvbs(const std::string& arguments) {
  std::string command = std::string(QD_BINARY_DIR) + "/bin/qdvbs " + arguments + " 2>&1";
  Outcome outcome;
  if (FILE* pipe = popen(command.c_str(), "r")) {
    char buffer[4096];
    for (size_t n; (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;) outcome.out.append(buffer, n);
    int raw = pclose(pipe);
    outcome.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  }
  return outcome;
}

TEST(QdvbsCommandLine, HelpUsageAndMissingScript) {
  // Script files that are not read: a FIFO (the open would block), a link to a device that
  // never ends, a file over 4 MiB (sparse: refused by its size before a byte is read).
  qd::testing::TempFolder folder("qdvbs-cmd");
  const std::string fifo = (folder.path() / "fifo.vbs").string();
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  const std::string zero = (folder.path() / "zero.vbs").string();
  std::filesystem::create_symlink("/dev/zero", zero);
  const std::string huge = (folder.path() / "huge.vbs").string();
  std::ofstream(huge) << "WScript.Echo 1\n";
  std::filesystem::resize_file(huge, (4u << 20) + 1);
  struct Case {
    const char* arguments;
    int status;
    const char* inOutput;
  };
  const Case cases[] = {
      {"--help", 0, "Usage: qdvbs SCRIPT.vbs"},
      {"-h", 0, "Exit status:"},
      {"", 2, "Usage: qdvbs SCRIPT.vbs"},
      {"/nonexistent/script.vbs", 1, "cannot open script file"},
      {fifo.c_str(), 1, "is not a regular file"},
      {zero.c_str(), 1, "is not a regular file"},
      {huge.c_str(), 1, "is larger than 4194304 bytes"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arguments);
    Outcome run = Qdvbs(c.arguments);
    EXPECT_EQ(run.status, c.status) << run.out;
    EXPECT_NE(run.out.find(c.inOutput), std::string::npos) << run.out;
  }
}

}  // namespace
}  // namespace qd::vbs::testing
