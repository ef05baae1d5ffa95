#pragma once
// DOS attributes of files and folders on this machine. Hidden, system and
// archive live where Samba keeps them: the "user.DOSATTRIB" extended attribute,
// whose value begins with the attributes as hexadecimal text ("0x21"). Read-only
// follows the owner's write bit; directory follows the file type.

#include <cstdint>
#include <filesystem>

namespace qd::os {

constexpr std::uint32_t FILE_ATTRIBUTE_READONLY = 0x1;
constexpr std::uint32_t FILE_ATTRIBUTE_HIDDEN = 0x2;
constexpr std::uint32_t FILE_ATTRIBUTE_SYSTEM = 0x4;
constexpr std::uint32_t FILE_ATTRIBUTE_DIRECTORY = 0x10;
constexpr std::uint32_t FILE_ATTRIBUTE_ARCHIVE = 0x20;
constexpr std::uint32_t FILE_ATTRIBUTE_NORMAL = 0x80;

inline constexpr const char* kDosAttributeName = "user.DOSATTRIB";

// The attributes of a host path; a Win32 error code (0 on success). A file
// without a stored value reports archive, as a freshly written Windows file does.
std::uint32_t GetDosAttributes(const std::filesystem::path& hostPath, std::uint32_t& attributes);

// Stores hidden, system and archive and sets or clears the write bits for
// read-only (clearing read-only gives the owner write access back). Directory
// and normal are ignored. A file system without extended attributes keeps
// only read-only.
std::uint32_t SetDosAttributes(const std::filesystem::path& hostPath, std::uint32_t attributes);

// Copies the stored attribute value from one path to another (file copies keep
// their attributes, as on Windows). Missing values and unsupported file systems
// are not errors.
void CopyDosAttributeValue(const std::filesystem::path& from, const std::filesystem::path& to);

}  // namespace qd::os
