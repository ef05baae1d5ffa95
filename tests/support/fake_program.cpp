/*
 * Writes shell scripts that stand in for programs, and reads back what they recorded. Each script
 * appends one line to the record file, its own file name followed by each argument after a '|',
 * then runs the given command. The readers open the record file afresh on each call, so
 * AwaitRecordedCalls can poll until a program started earlier has written its line.
 */
#include "tests/support/fake_program.h"

#include <chrono>
#include <fstream>
#include <thread>

#include "tests/support/file_text.h"

namespace qd::testing {

void WriteRecordingProgram(const std::filesystem::path& hostPath, const std::filesystem::path& recordFile,
                           const std::string& then) {
  std::filesystem::create_directories(hostPath.parent_path());
  std::string script =
      "#!/bin/sh\n"
      "line=$(basename \"$0\")\n"
      "for a in \"$@\"; do line=\"$line|$a\"; done\n"
      "printf '%s\\n' \"$line\" >> '" +
      recordFile.string() + "'\n" + (then.empty() ? "exit 0" : then) + "\n";
  WriteFileText(hostPath, script);
  // The owner may read, write and run the script, and the group may read and run it.
  std::filesystem::permissions(hostPath, std::filesystem::perms::owner_all | std::filesystem::perms::group_read |
                                             std::filesystem::perms::group_exec);
}

std::vector<std::string> RecordedCalls(const std::filesystem::path& recordFile) {
  std::vector<std::string> lines;
  std::ifstream in(recordFile);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

std::vector<std::string> AwaitRecordedCalls(const std::filesystem::path& recordFile, size_t count) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  std::vector<std::string> lines = RecordedCalls(recordFile);
  // Polls every 20 ms for up to 10 seconds. On timeout it returns the lines it found, which may be
  // fewer than count.
  while (lines.size() < count && std::chrono::steady_clock::now() < until) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    lines = RecordedCalls(recordFile);
  }
  return lines;
}

}  // namespace qd::testing
