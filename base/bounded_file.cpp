/*
 * Reads an outside file whole into a string under a byte limit, words the outcome as a sentence,
 * and shortens long text for display. ReadBoundedFile opens the file without blocking and checks
 * its type and size with fstat on the same descriptor. It then reads in 64 KiB chunks and checks
 * the limit again as it goes, so a file that grows after fstat is still refused. DescribeFileRead
 * needs the same maxBytes to word a TooLarge result.
 */
#include "base/bounded_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace qd {

// The device is matched by its numbers from fstat, not by its path, so another name for it is
// recognised too.
bool IsNullDevice(const struct stat& st) noexcept {
  return S_ISCHR(st.st_mode) && major(st.st_rdev) == 1 && minor(st.st_rdev) == 3;
}

FileReadResult ReadBoundedFile(const std::string& path, std::uintmax_t maxBytes, std::string& bytes) {
  bytes.clear();
  // Non-blocking, so that a FIFO in the file's place does not hang the open; it is then
  // refused by the check of the type below.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  // Only ENOENT maps to Missing; every other open error is Failed, with its errno kept for
  // DescribeFileRead.
  if (fd < 0) return {errno == ENOENT ? FileReadStatus::Missing : FileReadStatus::Failed, errno};
  struct stat st {};
  // fstat runs on the open descriptor rather than on the path, so the file checked is the file
  // read even if the path changes in between.
  if (::fstat(fd, &st) != 0) {
    const int error = errno;
    ::close(fd);
    return {FileReadStatus::Failed, error};
  }
  if (IsNullDevice(st)) {  // "nothing here", as callers write /dev/null for an empty file
    ::close(fd);
    return {};
  }
  if (!S_ISREG(st.st_mode)) {
    ::close(fd);
    return {FileReadStatus::NotRegular, 0};
  }
  if (static_cast<std::uintmax_t>(st.st_size) > maxBytes) {
    ::close(fd);
    return {FileReadStatus::TooLarge, 0};
  }
  bytes.reserve(static_cast<std::size_t>(st.st_size));
  char buffer[65536];
  for (;;) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      const int error = errno;
      ::close(fd);
      bytes.clear();
      return {FileReadStatus::Failed, error};
    }
    if (n == 0) break;
    // This is a subtraction so it cannot overflow, since bytes.size() never exceeds maxBytes here;
    // with maxBytes 100 and 90 bytes held, a read of 20 gives 20 > 10 and TooLarge.
    if (static_cast<std::uintmax_t>(n) > maxBytes - bytes.size()) {  // grew while being read
      ::close(fd);
      bytes.clear();
      bytes.shrink_to_fit();
      return {FileReadStatus::TooLarge, 0};
    }
    bytes.append(buffer, static_cast<std::size_t>(n));
  }
  ::close(fd);
  return {};
}

std::string DescribeFileRead(const FileReadResult& result, std::string_view what, std::string_view path,
                             std::uintmax_t maxBytes) {
  std::string text = std::string(what) + " \"" + std::string(path) + "\"";
  switch (result.status) {
    case FileReadStatus::Ok: return text + " was read";
    case FileReadStatus::NotRegular: return text + " is not a regular file";
    case FileReadStatus::TooLarge: return text + " is larger than " + std::to_string(maxBytes) + " bytes";
    case FileReadStatus::Missing:
    case FileReadStatus::Failed: break;
  }
  // Missing and Failed share the errno text, e.g. ENOENT ends the sentence with "cannot be read:
  // No such file or directory".
  return text + " cannot be read: " + std::strerror(result.error);
}

std::string CutForDisplay(std::string_view text, std::size_t maxBytes) {
  if (text.size() <= maxBytes) return std::string(text);
  std::size_t end = maxBytes;
  while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;  // not inside a character
  return std::string(text.substr(0, end)) + " ... (" + std::to_string(text.size() - end) + " bytes left out)";
}

}  // namespace qd
