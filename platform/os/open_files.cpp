/*
 * Finds whether a file is in use by matching its device and inode against each numeric /proc
 * entry: first the targets of its fd links, then the file-backed lines of its maps. The first
 * match stops the scan, and a process whose entries cannot be read gives no match.
 */
#include "platform/os/open_files.h"

#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/os/win32_errors.h"

namespace qd::os {

namespace fs = std::filesystem;

namespace {

// Only all-digit names are processes, so entries such as /proc/self are skipped.
bool IsProcessFolder(const fs::path& p) {
  std::string name = p.filename().string();
  return !name.empty() && name.find_first_not_of("0123456789") == std::string::npos;
}

bool HoldsOpen(const fs::path& process, dev_t device, ino_t inode) {
  std::error_code ec;
  for (fs::directory_iterator it(process / "fd", ec), end; !ec && it != end; it.increment(ec)) {
    struct stat st {};
    // stat follows each descriptor link to the open object, so the file matches under whatever
    // name it was opened by.
    if (::stat(it->path().c_str(), &st) == 0 && st.st_dev == device && st.st_ino == inode) return true;
  }
  return false;
}

// Lines of /proc/<pid>/maps: address perms offset major:minor inode path.
bool HoldsMapped(const fs::path& process, dev_t device, ino_t inode) {
  std::ifstream maps(process / "maps");
  std::string line;
  while (std::getline(maps, line)) {
    std::istringstream fields(line);
    std::string address, perms, offset, dev;
    unsigned long long node = 0;
    // Anonymous mappings carry inode 0 and are skipped.
    if (!(fields >> address >> perms >> offset >> dev >> node) || node == 0) continue;
    size_t colon = dev.find(':');
    if (colon == std::string::npos) continue;
    // Device numbers are hexadecimal: "08:01" gives major 8 and minor 1, recombined with makedev
    // to compare with st_dev.
    unsigned major = static_cast<unsigned>(std::strtoul(dev.substr(0, colon).c_str(), nullptr, 16));
    unsigned minor = static_cast<unsigned>(std::strtoul(dev.substr(colon + 1).c_str(), nullptr, 16));
    if (node == inode && makedev(major, minor) == device) return true;
  }
  return false;
}

}  // namespace

std::uint32_t ProbeExclusiveOpen(const fs::path& hostPath) {
  struct stat target {};
  // stat follows a symbolic link, so the file it leads to is the one probed.
  if (::stat(hostPath.c_str(), &target) != 0) return Win32ErrorFromErrno(errno, hostPath);
  if (S_ISDIR(target.st_mode)) return ERROR_ACCESS_DENIED;
  std::error_code ec;
  // If /proc cannot be read, the loop ends and the file reports as not in use.
  for (fs::directory_iterator it("/proc", ec), end; !ec && it != end; it.increment(ec)) {
    if (!IsProcessFolder(it->path())) continue;
    if (HoldsOpen(it->path(), target.st_dev, target.st_ino) || HoldsMapped(it->path(), target.st_dev, target.st_ino))
      return ERROR_SHARING_VIOLATION;
  }
  return ERROR_SUCCESS;
}

}  // namespace qd::os
