#pragma once
// Reading a file that comes from outside the program whole, with bounds: only a regular
// file is read (a FIFO would block the reader, a device such as /dev/zero would never end),
// and only up to a size the caller gives. The null device reads as an empty file. The reader never blocks on the open,
// holds at most the limit plus one read buffer, and reads no byte past the limit.

#include <sys/stat.h>

#include <cstdint>
#include <string>
#include <string_view>

namespace qd {

enum class FileReadStatus { Ok, Missing, NotRegular, TooLarge, Failed };

struct FileReadResult {
  FileReadStatus status = FileReadStatus::Ok;
  int error = 0;  // errno when the file is missing or could not be opened or read
  bool ok() const noexcept { return status == FileReadStatus::Ok; }
};

// The null device (/dev/null), which reads as an empty file and takes every write.
bool IsNullDevice(const struct stat& st) noexcept;

// Reads the regular file `path` into `bytes` when it holds at most `maxBytes` bytes (a file
// that grows past the limit while it is read is refused too). On any failure `bytes` is
// left empty.
FileReadResult ReadBoundedFile(const std::string& path, std::uintmax_t maxBytes, std::string& bytes);

// A sentence for the log or a message box: `what` names the kind of file ("the answers
// file"), `path` the file; for example
//   the answers file "/tmp/a" is not a regular file
//   the answers file "/tmp/a" is larger than 1048576 bytes
//   the answers file "/tmp/a" cannot be read: No such file or directory
std::string DescribeFileRead(const FileReadResult& result, std::string_view what, std::string_view path,
                             std::uintmax_t maxBytes);

// `text` cut to at most `maxBytes` bytes (never inside a UTF-8 character) with
// " ... (N bytes left out)" after it when it was cut.
std::string CutForDisplay(std::string_view text, std::size_t maxBytes);

}  // namespace qd
