#pragma once
// Private-profile (ini) files with the platform's rules: section and key names
// match without regard to case, the first matching section and key win, one
// pair of surrounding quotes ("..." or '...') is removed from a value, blanks
// around names and values are ignored, lines starting with ';' are comments,
// and a value read is cut at 4,095 characters. File names are Windows or host
// paths; a bare file name lies in C:\windows, as on the platform.
//
// A file is read and parsed once and kept while it does not change (a few files at a
// time); a write through this interface replaces it and drops what was kept.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qd::os {

constexpr std::size_t kProfileValueMaxChars = 4095;

// The largest ini file read, in bytes. A larger file, or one that is not a regular file (a
// FIFO, a device), is never read: reads give the default, writes fail (ERROR_NOT_ENOUGH_MEMORY,
// ERROR_ACCESS_DENIED) and the file is left as it is. ProfileFileProblem says why.
constexpr std::uintmax_t kProfileMaxFileBytes = std::uintmax_t{1} << 20;

// Why the ini file is not read ("... is not a regular file", "... is larger than 1048576
// bytes"); empty when it is read or does not exist.
std::string ProfileFileProblem(std::string_view file);

// The value of `key` in `section`, or `defaultValue` (trailing blanks removed)
// when the file, the section or the key is missing.
std::string GetPrivateProfileString(std::string_view section, std::string_view key, std::string_view defaultValue,
                                    std::string_view file);

// Sets `key` to `value` (the key is added at the end of its section, the
// section at the end of the file, the file created when missing; its folder
// must exist). No value deletes the key; no key deletes the whole section.
// The rest of the file is kept as it was. Returns a Win32 error code.
std::uint32_t WritePrivateProfileString(std::string_view section, std::optional<std::string_view> key,
                                        std::optional<std::string_view> value, std::string_view file);

// For tests: how many times this process has read and parsed an ini file.
std::uint64_t ProfileFilesParsed();

// Section names, and the key names of one section, in file order.
std::vector<std::string> GetPrivateProfileSectionNames(std::string_view file);
std::vector<std::string> GetPrivateProfileKeyNames(std::string_view section, std::string_view file);

}  // namespace qd::os
