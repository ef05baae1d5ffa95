#pragma once
// Copying one file the way Windows does: content, permissions, DOS attributes
// and last-write time carried over. The copy is written beside the destination
// and renamed over it when complete: a failed copy leaves an existing
// destination as it was, no temporary file behind, and never touches the source.
// The copy is not flushed to the disk: the rename protects against a copy cut
// short (a failure, a killed process), not against a power failure.

#include <cstdint>
#include <filesystem>

namespace qd::os {

// A Win32 error code (0 on success). An existing destination fails with
// ERROR_FILE_EXISTS when failIfExists, with ERROR_ACCESS_DENIED when it is
// read-only and replaceReadOnly is false, and with ERROR_SHARING_VIOLATION when
// it is the source itself (the same file under another name). A symbolic link as
// destination is written through to the file it names, as Windows does, unless
// replaceLink: then the link itself is replaced by the copy and what it names stays.
std::uint32_t CopyFile(const std::filesystem::path& from, const std::filesystem::path& to, bool failIfExists,
                       bool replaceReadOnly, bool replaceLink = false);

// Removes a file or a folder with everything in it, read-only content
// included. A Win32 error code; a missing path gives ERROR_FILE_NOT_FOUND or
// ERROR_PATH_NOT_FOUND, and so does a root (IsRootHostPath), which is never removed.
std::uint32_t RemoveTree(const std::filesystem::path& path);

}  // namespace qd::os
