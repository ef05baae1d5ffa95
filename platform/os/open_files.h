#pragma once
// Whether a file is in use, as an exclusive open on Windows would tell it with
// a sharing violation. Linux has no share modes; the equivalent used here is a
// scan of /proc: a file is in use when any process this account can inspect
// (this process included) holds it open (/proc/<pid>/fd) or has it mapped
// (/proc/<pid>/maps, as a loaded library or program is on Windows).

#include <cstdint>
#include <filesystem>

namespace qd::os {

// ERROR_SHARING_VIOLATION when the file is in use; 0 when it is not; the
// error of looking the file up otherwise (ERROR_FILE_NOT_FOUND, ...); a folder
// gives ERROR_ACCESS_DENIED, as opening one as a file does.
std::uint32_t ProbeExclusiveOpen(const std::filesystem::path& hostPath);

}  // namespace qd::os
