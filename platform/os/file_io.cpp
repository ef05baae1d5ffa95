#include "platform/os/file_io.h"

#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

#include "base/bounded_file.h"
#include "platform/os/dos_attributes.h"
#include "platform/os/file_operation_seam.h"
#include "platform/os/win32_errors.h"

namespace qd::os {

std::uint32_t ReadAll(int fd, std::string& bytes, std::uintmax_t maxSize) {
  bytes.clear();
  char buffer[65536];
  for (;;) {
    ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0) {
      if (errno == EINTR) continue;
      return Win32ErrorFromErrno(errno);
    }
    if (n == 0) return ERROR_SUCCESS;
    bytes.append(buffer, static_cast<std::size_t>(n));
    if (bytes.size() > maxSize) {
      bytes.clear();
      return ERROR_NOT_ENOUGH_MEMORY;
    }
  }
}

std::uint32_t ReadWholeFile(const std::filesystem::path& file, std::string& bytes, std::uintmax_t maxBytes) {
  const FileReadResult read = ReadBoundedFile(file.string(), maxBytes, bytes);
  switch (read.status) {
    case FileReadStatus::Ok: return ERROR_SUCCESS;
    case FileReadStatus::NotRegular: return ERROR_ACCESS_DENIED;
    case FileReadStatus::TooLarge: return ERROR_FILE_TOO_LARGE;
    case FileReadStatus::Missing:
    case FileReadStatus::Failed: break;
  }
  return Win32ErrorFromErrno(read.error, file);
}

namespace {

// The file a path names once symbolic links are followed (the path itself when it
// is not a link); a relative link is read against the folder holding it. A target
// that does not exist yet is still returned: writing creates it.
std::uint32_t FollowLinks(const std::filesystem::path& file, std::filesystem::path& target) {
  target = file;
  for (int hops = 0; hops < 40; ++hops) {
    std::error_code ec;
    if (!std::filesystem::is_symlink(target, ec)) return ERROR_SUCCESS;
    std::filesystem::path next = std::filesystem::read_symlink(target, ec);
    if (ec) return Win32ErrorFromErrno(ec.value(), target);
    target = next.is_absolute() ? next : target.parent_path() / next;
  }
  return Win32ErrorFromErrno(ELOOP, file);
}

}  // namespace

int CreateUniqueFile(std::string& pattern, mode_t mode) {
  static constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  size_t end = pattern.size(), start = end;
  while (start > 0 && pattern[start - 1] == 'X') --start;
  if (end - start < 6) {
    errno = EINVAL;
    return -1;
  }
  for (int attempt = 0; attempt < 100; ++attempt) {
    unsigned char random[32];
    if (::getrandom(random, end - start, 0) != static_cast<ssize_t>(end - start)) return -1;
    for (size_t i = start; i < end; ++i) pattern[i] = kLetters[random[i - start] % (sizeof kLetters - 1)];
    int fd = ::open(pattern.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  return -1;
}

std::uint32_t WriteFileAtomically(const std::filesystem::path& file, const std::string& bytes) {
  std::filesystem::path target;
  if (std::uint32_t rc = FollowLinks(file, target); rc != ERROR_SUCCESS) return rc;
  // The temporary file gets a fresh, unpredictable name and is created exclusively: a name
  // planted in advance (a link to another file) is never opened, let alone renamed into place.
  std::string temporary = (target.parent_path() / ("." + target.filename().string() + ".tmp-XXXXXXXXXXXX")).string();
  mode_t mode = 0644;
  struct stat existing {};
  bool replaces = ::stat(target.c_str(), &existing) == 0;
  if (replaces) {
    // A read-only file (the owner's write bit, as DOS attributes read it) or a
    // folder is refused as Windows refuses it, even for a user the bits do not stop.
    if (S_ISDIR(existing.st_mode) || (existing.st_mode & S_IWUSR) == 0) return ERROR_ACCESS_DENIED;
    mode = existing.st_mode & 07777;
  }
  int fd = CreateUniqueFile(temporary, mode);
  if (fd < 0) return Win32ErrorFromErrno(errno, target);
  // The replacement keeps the replaced file's mode exactly (not narrowed by the
  // umask) and its stored DOS attributes.
  if (replaces && ::fchmod(fd, mode) != 0) {
    int err = errno;
    ::close(fd);
    ::unlink(temporary.c_str());
    return Win32ErrorFromErrno(err);
  }
  if (replaces) CopyDosAttributeValue(target, temporary);
  std::size_t written = 0;
  while (written < bytes.size()) {
    ssize_t n = ::write(fd, bytes.data() + written, bytes.size() - written);
    if (n < 0) {
      if (errno == EINTR) continue;
      int err = errno;
      ::close(fd);
      ::unlink(temporary.c_str());
      return Win32ErrorFromErrno(err);
    }
    written += static_cast<std::size_t>(n);
  }
  bool flushed = ::fsync(fd) == 0;
  int err = errno;
  if (::close(fd) != 0 && flushed) {
    flushed = false;
    err = errno;
  }
  if (!flushed) {
    ::unlink(temporary.c_str());
    return Win32ErrorFromErrno(err);
  }
  if (::rename(temporary.c_str(), target.c_str()) != 0) {
    int err = errno;
    ::unlink(temporary.c_str());
    return Win32ErrorFromErrno(err, target);
  }
  FileOperationDone();
  return ERROR_SUCCESS;
}

}  // namespace qd::os
