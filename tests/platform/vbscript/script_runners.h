// Runs a script the two ways a customer does: through the Script Control inside this
// process (WScript.Echo collected), and through the qdvbs program in a child process
// (with a time and memory limit, so that a runaway script ends instead of taking the
// test down).
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>

#include "platform/automation/object.h"
#include "platform/vbscript/script_control.h"
#include "tests/support/child_memory.h"

namespace qd::vbs::testing {

// WScript for scripts run through the Script Control: Echo joins its values with a blank.
class EchoHost : public Object {
 public:
  const ClassInfo* Class() const override {
    static const ClassInfo info = ClassBuilder<EchoHost>("WScript")
                                      .Method("Echo",
                                              [](EchoHost& h, Args a) {
                                                for (size_t i = 0; i < a.size(); ++i) {
                                                  if (i) h.text += ' ';
                                                  Variant v = a[i].IsObject() ? a[i].ValueOf() : a[i];
                                                  h.text += v.IsNull() ? "Null" : v.ToString();
                                                }
                                                h.text += '\n';
                                              },
                                              {0, -1})
                                      .Build();
    return &info;
  }
  std::string text;
};

// What the Script Control printed; a script error is appended as "error <number>".
inline std::string RunInScriptControl(std::string_view code) {
  Ref<ScriptControl> sc(new ScriptControl);
  sc->SetLanguage("VBScript");
  Ref<EchoHost> host(new EchoHost);
  sc->AddObject("WScript", host);
  try {
    sc->AddCode(code);
  } catch (const std::exception&) {
    host->text += "error " + std::to_string(sc->Error().number) + "\n";
  }
  return host->text;
}

struct ChildRun {
  bool exited = false;  // ended by exit(), not by a signal
  int exitCode = -1;
  int signal = 0;
  std::string out;
  std::string err;
  long peakMiB = 0;  // the child's peak resident memory
};

inline std::string ReadAll(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// Runs build/bin/qdvbs on the script text in a child process limited to `seconds` of
// CPU time and `memoryMiB` of memory (see child_memory.h).
inline ChildRun RunQdvbs(std::string_view code, int seconds = 20, long memoryMiB = 2048) {
  char pattern[] = "/tmp/qd_vbs_run_XXXXXX";
  std::filesystem::path dir = mkdtemp(pattern);
  std::filesystem::path script = dir / "script.vbs", out = dir / "out", err = dir / "err";
  std::ofstream(script, std::ios::binary) << code;
  std::string program = std::string(QD_BINARY_DIR) + "/bin/qdvbs";
  pid_t pid = fork();
  if (pid == 0) {
    rlimit cpu{static_cast<rlim_t>(seconds), static_cast<rlim_t>(seconds)};
    setrlimit(RLIMIT_CPU, &cpu);
    qd::testing::BoundChildMemory(memoryMiB);
    int o = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    int e = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    dup2(o, 1);
    dup2(e, 2);
    setenv("QD_FIXED_NOW", "2024-03-07 10:30:00", 1);
    execl(program.c_str(), program.c_str(), script.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  ChildRun run;
  int status = 0;
  rusage usage{};
  wait4(pid, &status, 0, &usage);
  run.peakMiB = usage.ru_maxrss / 1024;
  run.exited = WIFEXITED(status);
  if (run.exited) run.exitCode = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) run.signal = WTERMSIG(status);
  run.out = ReadAll(out);
  run.err = ReadAll(err);
  std::filesystem::remove_all(dir);
  return run;
}

}  // namespace qd::vbs::testing
