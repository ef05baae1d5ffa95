#include "platform/os/file_copy.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "platform/os/dos_attributes.h"
#include "platform/os/file_operation_seam.h"
#include "platform/os/paths.h"
#include "platform/os/win32_errors.h"

namespace qd::os {

namespace {

std::uint32_t WriteError(int error) {
  return error == ENOSPC || error == EDQUOT ? ERROR_DISK_FULL : Win32ErrorFromErrno(error);
}

std::uint32_t CopyContentByBuffer(int in, int out) {
  char buffer[65536];
  for (;;) {
    ssize_t n = ::read(in, buffer, sizeof buffer);
    if (n < 0) {
      if (errno == EINTR) continue;
      return Win32ErrorFromErrno(errno);
    }
    if (n == 0) return ERROR_SUCCESS;
    for (ssize_t done = 0; done < n;) {
      ssize_t w = ::write(out, buffer + done, static_cast<size_t>(n - done));
      if (w < 0) {
        if (errno == EINTR) continue;
        return WriteError(errno);
      }
      done += w;
    }
  }
}

// The kernel copies between the files without passing the bytes through this process (and
// shares the blocks where the file system can); where it cannot, the bytes are read and written.
std::uint32_t CopyContent(int in, int out) {
  for (bool first = true;; first = false) {
    ssize_t n = ::copy_file_range(in, nullptr, out, nullptr, size_t{1} << 30, 0);
    if (n == 0) return ERROR_SUCCESS;
    if (n > 0) continue;
    if (errno == EINTR) continue;
    if (first && (errno == EXDEV || errno == ENOSYS || errno == EINVAL || errno == EOPNOTSUPP || errno == EBADF))
      return CopyContentByBuffer(in, out);
    return WriteError(errno);
  }
}

}  // namespace

std::uint32_t CopyFile(const std::filesystem::path& from, const std::filesystem::path& to, bool failIfExists,
                       bool replaceReadOnly, bool replaceLink) {
  int in = ::open(from.c_str(), O_RDONLY | O_CLOEXEC);
  if (in < 0) return Win32ErrorFromErrno(errno, from);
  struct stat source {};
  if (::fstat(in, &source) != 0 || S_ISDIR(source.st_mode)) {
    ::close(in);
    return ERROR_ACCESS_DENIED;
  }

  // A link as destination is written through (the file it names is the one replaced),
  // or replaced as a link when asked.
  std::filesystem::path destination = to;
  std::error_code ec;
  if (!replaceLink && std::filesystem::is_symlink(to, ec)) {
    std::filesystem::path resolved = std::filesystem::canonical(to, ec);
    if (!ec) destination = resolved;
  }
  struct stat target {};
  bool exists = (replaceLink ? ::lstat(destination.c_str(), &target) : ::stat(destination.c_str(), &target)) == 0;
  if (exists) {
    std::uint32_t code = ERROR_SUCCESS;
    if (target.st_dev == source.st_dev && target.st_ino == source.st_ino) code = ERROR_SHARING_VIOLATION;
    else if (S_ISDIR(target.st_mode)) code = ERROR_ACCESS_DENIED;
    else if (failIfExists) code = ERROR_FILE_EXISTS;
    else if ((target.st_mode & S_IWUSR) == 0 && !replaceReadOnly) code = ERROR_ACCESS_DENIED;
    if (code != ERROR_SUCCESS) {
      ::close(in);
      return code;
    }
  }

  // The copy goes to a temporary file beside the destination and is renamed over it only when complete, so a
  // failure leaves an existing destination as it was. A device or pipe as destination is written in place.
  bool inPlace = exists && !S_ISREG(target.st_mode) && !S_ISLNK(target.st_mode);
  std::string temporary =
      (destination.parent_path() / ("." + destination.filename().string() + ".copy-XXXXXX")).string();
  int out =
      inPlace ? ::open(destination.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC) : ::mkostemp(temporary.data(), O_CLOEXEC);
  if (out < 0) {
    std::uint32_t code = Win32ErrorFromErrno(errno, destination);
    ::close(in);
    return code;
  }
  std::uint32_t code = CopyContent(in, out);
  if (code == ERROR_SUCCESS) {
    struct timespec times[2] = {source.st_atim, source.st_mtim};
    ::futimens(out, times);
    ::fchmod(out, source.st_mode & 07777);
  }
  if (::close(out) != 0 && code == ERROR_SUCCESS) code = Win32ErrorFromErrno(errno);
  ::close(in);
  if (inPlace) return code;
  if (code == ERROR_SUCCESS) {
    CopyDosAttributeValue(from, temporary);
    if (::rename(temporary.c_str(), destination.c_str()) != 0) code = Win32ErrorFromErrno(errno, destination);
  }
  if (code != ERROR_SUCCESS) ::unlink(temporary.c_str());  // no half-written file stays behind
  else FileOperationDone();
  return code;
}

std::uint32_t RemoveTree(const std::filesystem::path& path) {
  if (IsRootHostPath(path)) return ERROR_FILE_NOT_FOUND;  // a drive, a share or "/" stays, whoever asks
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0) return Win32ErrorFromErrno(errno, path);
  std::error_code ec;
  std::filesystem::remove_all(path, ec);
  if (!ec) {
    FileOperationDone();
    return ERROR_SUCCESS;
  }
  // A folder without write permission keeps its entries: give write access back and try again.
  for (auto it = std::filesystem::recursive_directory_iterator(path, ec);
       !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
    std::error_code ignored;
    if (it->is_directory(ignored))
      std::filesystem::permissions(it->path(), std::filesystem::perms::owner_all, std::filesystem::perm_options::add,
                                   ignored);
  }
  std::filesystem::permissions(path, std::filesystem::perms::owner_all, std::filesystem::perm_options::add, ec);
  ec.clear();
  std::filesystem::remove_all(path, ec);
  if (ec) return Win32ErrorFromErrno(ec.value(), path);
  FileOperationDone();
  return ERROR_SUCCESS;
}

}  // namespace qd::os
