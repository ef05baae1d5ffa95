#pragma once
// Free space of the volume holding a path, as the current user may use it.

#include <cstdint>
#include <filesystem>

namespace qd::os {

// Bytes available to the current user (statvfs f_bavail * f_frsize) on the
// volume of an existing host path; a Win32 error code (0 on success).
std::uint32_t FreeBytesAvailableToUser(const std::filesystem::path& hostPath, std::uint64_t& bytes);

}  // namespace qd::os
