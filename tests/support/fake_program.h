#pragma once
// Programs that stand in for the tools a setup starts: shell scripts that append one line
// per call to a record file ("name|argument|argument..."), then sleep or end with a code.

#include <filesystem>
#include <string>
#include <vector>

namespace qd::testing {

// Writes an executable script at hostPath that records its file name and arguments in
// recordFile, then runs `then` (a shell command; empty: exit 0).
void WriteRecordingProgram(const std::filesystem::path& hostPath, const std::filesystem::path& recordFile,
                           const std::string& then = {});

// The recorded lines, in order (empty when nothing ran).
std::vector<std::string> RecordedCalls(const std::filesystem::path& recordFile);

// Waits (up to a few seconds) until the record file has at least `count` lines; programs
// started without waiting record a moment later.
std::vector<std::string> AwaitRecordedCalls(const std::filesystem::path& recordFile, size_t count);

}  // namespace qd::testing
