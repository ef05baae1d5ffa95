#pragma once
// Whole-file reads and writes on host paths, with Win32 error codes.

#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <string>

namespace qd::os {

// Reads a whole regular file of at most `maxBytes`; a Win32 error code (0 on success).
// Anything else is refused without blocking or reading it: a FIFO, socket or device
// with ERROR_ACCESS_DENIED (the null device reads as empty), a larger file with
// ERROR_FILE_TOO_LARGE.
constexpr std::uintmax_t kMaxWholeFileBytes = 256u << 20;
std::uint32_t ReadWholeFile(const std::filesystem::path& file, std::string& bytes,
                            std::uintmax_t maxBytes = kMaxWholeFileBytes);

// Reads an open descriptor to its end, without closing it. When more than
// `maxSize` bytes arrive, stops with ERROR_NOT_ENOUGH_MEMORY and leaves `bytes` empty.
std::uint32_t ReadAll(int fd, std::string& bytes, std::uintmax_t maxSize = UINTMAX_MAX);

// Creates a new file for writing whose name is `pattern` with its trailing X's (at least
// six) replaced by random letters: exclusively (O_EXCL), never through a link, with `mode`
// under the umask. Returns the descriptor and leaves the name in `pattern`; -1 and errno
// when it fails.
int CreateUniqueFile(std::string& pattern, mode_t mode);

// Replaces a file's content atomically: written to a temporary file in the
// same folder (a new, unpredictable name, created exclusively), flushed, then
// renamed over the file. The folder must exist.
// A symbolic link is followed and its target replaced (the link stays); the
// replacement keeps the file's mode and stored DOS attributes. A read-only file
// or a folder is refused with ERROR_ACCESS_DENIED and left as it was.
std::uint32_t WriteFileAtomically(const std::filesystem::path& file, const std::string& bytes);

}  // namespace qd::os
