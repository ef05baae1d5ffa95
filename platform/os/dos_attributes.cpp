/*
 * Reads and writes the DOS attributes of host paths from two sources: hidden, system and archive
 * come from the stored extended attribute, parsed by ParseStoredValue, while read-only and
 * directory come from the stat mode. GetDosAttributes merges both sources. SetDosAttributes writes
 * the stored bits as text first and then adjusts the write bits. CopyDosAttributeValue moves the
 * raw value unchanged, so any binary record after the text survives.
 */
#include "platform/os/dos_attributes.h"

#include <sys/stat.h>
#include <sys/xattr.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/os/win32_errors.h"

namespace qd::os {

namespace {

constexpr std::uint32_t kStoredBits = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE;

// The hexadecimal text at the start of the value: every form Samba writes
// (the plain text of old versions and the versioned binary record) begins with it.
bool ParseStoredValue(const char* data, ssize_t size, std::uint32_t& bits) {
  // At least "0x" and one more byte are needed; parsing stops at the first non-hex byte, so
  // whatever follows the text is ignored.
  if (size < 3 || data[0] != '0' || (data[1] != 'x' && data[1] != 'X')) return false;
  std::string hex;
  for (ssize_t i = 2; i < size && std::isxdigit(static_cast<unsigned char>(data[i])); ++i) hex += data[i];
  if (hex.empty()) return false;
  bits = static_cast<std::uint32_t>(std::strtoul(hex.c_str(), nullptr, 16));
  return true;
}

// These errors mean the file system keeps no extended attributes, which is not a failure.
bool Unsupported(int err) { return err == ENOTSUP || err == EOPNOTSUPP || err == EPERM; }

}  // namespace

std::uint32_t GetDosAttributes(const std::filesystem::path& hostPath, std::uint32_t& attributes) {
  attributes = 0;
  struct stat st {};
  if (::stat(hostPath.c_str(), &st) != 0) return Win32ErrorFromErrno(errno, hostPath);
  bool folder = S_ISDIR(st.st_mode);

  char value[256];
  // A value longer than the buffer makes getxattr fail, so it is handled like a missing value.
  ssize_t size = ::getxattr(hostPath.c_str(), kDosAttributeName, value, sizeof value);
  std::uint32_t stored = 0;
  if (size > 0 && ParseStoredValue(value, size, stored)) {
    // Only hidden, system and archive are taken from the stored value: "0x21" gives archive
    // (0x20), and read-only comes from the mode below.
    attributes = stored & kStoredBits;
  } else if (!folder) {
    attributes = FILE_ATTRIBUTE_ARCHIVE;
  }
  if (folder) attributes |= FILE_ATTRIBUTE_DIRECTORY;
  if ((st.st_mode & S_IWUSR) == 0) attributes |= FILE_ATTRIBUTE_READONLY;
  return ERROR_SUCCESS;
}

std::uint32_t SetDosAttributes(const std::filesystem::path& hostPath, std::uint32_t attributes) {
  struct stat st {};
  if (::stat(hostPath.c_str(), &st) != 0) return Win32ErrorFromErrno(errno, hostPath);

  char text[32];
  // Example: attributes 0x27 are stored as "0x26", so length is 4 and five bytes are written.
  int length = std::snprintf(text, sizeof text, "0x%x", attributes & kStoredBits);
  // Samba's text form ends with its NUL.
  if (::setxattr(hostPath.c_str(), kDosAttributeName, text, static_cast<size_t>(length) + 1, 0) != 0 &&
      !Unsupported(errno))
    return Win32ErrorFromErrno(errno, hostPath);

  mode_t mode = st.st_mode & 07777;
  // Setting read-only clears the write bit of owner, group and others; clearing it restores only
  // the owner's. chmod runs only when the mode changes.
  if (attributes & FILE_ATTRIBUTE_READONLY) mode &= ~static_cast<mode_t>(S_IWUSR | S_IWGRP | S_IWOTH);
  else mode |= S_IWUSR;
  if (mode != (st.st_mode & 07777) && ::chmod(hostPath.c_str(), mode) != 0) return Win32ErrorFromErrno(errno, hostPath);
  return ERROR_SUCCESS;
}

void CopyDosAttributeValue(const std::filesystem::path& from, const std::filesystem::path& to) {
  char value[256];
  ssize_t size = ::getxattr(from.c_str(), kDosAttributeName, value, sizeof value);
  if (size > 0) ::setxattr(to.c_str(), kDosAttributeName, value, static_cast<size_t>(size), 0);
}

}  // namespace qd::os
