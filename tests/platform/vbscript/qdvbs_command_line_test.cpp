// The console runner's own arguments: help, usage and a missing script.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>
#include <string>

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
