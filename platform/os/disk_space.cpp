/*
 * Asks statvfs for the blocks free to unprivileged users. It reports their size in bytes, or 0
 * bytes and the errno mapped to a Win32 code.
 */
#include "platform/os/disk_space.h"

#include <sys/statvfs.h>

#include <cerrno>

#include "platform/os/win32_errors.h"

namespace qd::os {

std::uint32_t FreeBytesAvailableToUser(const std::filesystem::path& hostPath, std::uint64_t& bytes) {
  bytes = 0;
  struct statvfs info {};
  if (::statvfs(hostPath.c_str(), &info) != 0) return Win32ErrorFromErrno(errno, hostPath);
  // Both factors are widened first so the product is taken in 64 bits.
  bytes = static_cast<std::uint64_t>(info.f_bavail) * static_cast<std::uint64_t>(info.f_frsize);
  return ERROR_SUCCESS;
}

}  // namespace qd::os
