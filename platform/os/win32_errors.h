#pragma once
// Win32 error codes this system meets, their English system message texts
// (what FormatMessage returns for them), and the mapping from errno.

#include <cstdint>
#include <filesystem>
#include <string>

namespace qd::os {

constexpr std::uint32_t ERROR_SUCCESS = 0;
constexpr std::uint32_t ERROR_FILE_NOT_FOUND = 2;
constexpr std::uint32_t ERROR_PATH_NOT_FOUND = 3;
constexpr std::uint32_t ERROR_ACCESS_DENIED = 5;
constexpr std::uint32_t ERROR_INVALID_HANDLE = 6;
constexpr std::uint32_t ERROR_NOT_ENOUGH_MEMORY = 8;
constexpr std::uint32_t ERROR_NOT_SAME_DEVICE = 17;
constexpr std::uint32_t ERROR_WRITE_PROTECT = 19;
constexpr std::uint32_t ERROR_GEN_FAILURE = 31;
constexpr std::uint32_t ERROR_SHARING_VIOLATION = 32;
constexpr std::uint32_t ERROR_NOT_SUPPORTED = 50;
constexpr std::uint32_t ERROR_BAD_NETPATH = 53;
constexpr std::uint32_t ERROR_BAD_NET_NAME = 67;
constexpr std::uint32_t ERROR_FILE_EXISTS = 80;
constexpr std::uint32_t ERROR_INVALID_PARAMETER = 87;
constexpr std::uint32_t ERROR_DISK_FULL = 112;
constexpr std::uint32_t ERROR_INVALID_NAME = 123;
constexpr std::uint32_t ERROR_MOD_NOT_FOUND = 126;
constexpr std::uint32_t ERROR_PROC_NOT_FOUND = 127;
constexpr std::uint32_t ERROR_DIR_NOT_EMPTY = 145;
constexpr std::uint32_t ERROR_ALREADY_EXISTS = 183;
constexpr std::uint32_t ERROR_BAD_EXE_FORMAT = 193;
constexpr std::uint32_t ERROR_FILENAME_EXCED_RANGE = 206;
constexpr std::uint32_t ERROR_FILE_TOO_LARGE = 223;
constexpr std::uint32_t ERROR_MORE_DATA = 234;
constexpr std::uint32_t ERROR_NO_MORE_ITEMS = 259;
constexpr std::uint32_t ERROR_BADKEY = 1010;
constexpr std::uint32_t ERROR_CANTWRITE = 1013;
constexpr std::uint32_t ERROR_KEY_DELETED = 1018;
constexpr std::uint32_t ERROR_NO_NET_OR_BAD_PATH = 1203;
constexpr std::uint32_t ERROR_NO_NETWORK = 1222;
constexpr std::uint32_t ERROR_LOGON_FAILURE = 1326;
constexpr std::uint32_t ERROR_NO_SUCH_DOMAIN = 1355;
constexpr std::uint32_t ERROR_MEMBER_IN_ALIAS = 1378;
constexpr std::uint32_t NERR_UserNotFound = 2221;
constexpr std::uint32_t NERR_GroupExists = 2223;
constexpr std::uint32_t NERR_DCNotFound = 2453;
constexpr std::uint32_t NERR_SetupNotJoined = 2692;
constexpr std::uint32_t WSAHOST_NOT_FOUND = 11001;
constexpr std::uint32_t WSANO_DATA = 11004;

// The English system message text of a Win32 error code, in the form
// FormatMessage returns it: the sentence followed by CR LF. Empty for a code
// this system does not know.
std::string SystemMessageText(std::uint32_t code);

// The Win32 error code for an errno value (ENOENT gives ERROR_FILE_NOT_FOUND,
// EEXIST gives ERROR_ALREADY_EXISTS); ERROR_GEN_FAILURE for values without one.
std::uint32_t Win32ErrorFromErrno(int err);

// As above for a failure on `hostPath`: ENOENT gives ERROR_PATH_NOT_FOUND when
// the folder that should hold the path is missing too, as Windows reports it.
std::uint32_t Win32ErrorFromErrno(int err, const std::filesystem::path& hostPath);

}  // namespace qd::os
