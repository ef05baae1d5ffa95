#include "platform/os/file_io.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/os/win32_errors.h"

namespace qd::os {

std::uint32_t ReadWholeFile(const std::filesystem::path& file, std::string& bytes) {
  bytes.clear();
  int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return Win32ErrorFromErrno(errno, file);
  char buffer[65536];
  for (;;) {
    ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0) {
      if (errno == EINTR) continue;
      int err = errno;
      ::close(fd);
      return Win32ErrorFromErrno(err);
    }
    if (n == 0) break;
    bytes.append(buffer, static_cast<std::size_t>(n));
  }
  ::close(fd);
  return ERROR_SUCCESS;
}

std::uint32_t WriteFileAtomically(const std::filesystem::path& file, const std::string& bytes) {
  std::filesystem::path temporary = file;
  temporary += ".tmp-" + std::to_string(::getpid());
  mode_t mode = 0644;
  struct stat existing {};
  if (::stat(file.c_str(), &existing) == 0) mode = existing.st_mode & 07777;  // keep the file's permissions
  int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, mode);
  if (fd < 0) return Win32ErrorFromErrno(errno, temporary);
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
  if (::rename(temporary.c_str(), file.c_str()) != 0) {
    int err = errno;
    ::unlink(temporary.c_str());
    return Win32ErrorFromErrno(err, file);
  }
  return ERROR_SUCCESS;
}

}  // namespace qd::os
