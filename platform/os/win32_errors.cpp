/*
 * Turns Win32 error codes into their English system message text, and errno values into Win32
 * codes. SystemMessageText looks a code up in one static table of texts. The errno mapping is a
 * switch, and its path-aware overload looks at the host file system for the parent folder when the
 * error is ENOENT, then falls back to the switch. The functions share no state beyond that table,
 * which is built on first use.
 */
#include "platform/os/win32_errors.h"

#include <cerrno>
#include <system_error>
#include <unordered_map>

namespace qd::os {

namespace {

// Every code Win32ErrorFromErrno can return has an entry here, so SystemMessageText finds a text
// for any mapped errno. The container is unordered, so the order of the entries means nothing.
const std::unordered_map<std::uint32_t, const char*>& MessageTable() {
  // A function-local static is built once, on the first call, and C++ lets only one thread run
  // that initialization; later calls just return the reference.
  static const std::unordered_map<std::uint32_t, const char*> table = {
      {0, "The operation completed successfully."},
      {1, "Incorrect function."},
      {2, "The system cannot find the file specified."},
      {3, "The system cannot find the path specified."},
      {4, "The system cannot open the file."},
      {5, "Access is denied."},
      {6, "The handle is invalid."},
      {8, "Not enough memory resources are available to process this command."},
      {13, "The data is invalid."},
      {14, "Not enough memory resources are available to complete this operation."},
      {15, "The system cannot find the drive specified."},
      {16, "The directory cannot be removed."},
      {17, "The system cannot move the file to a different disk drive."},
      {18, "There are no more files."},
      {19, "The media is write protected."},
      {21, "The device is not ready."},
      {31, "A device attached to the system is not functioning."},
      {32, "The process cannot access the file because it is being used by another process."},
      {33, "The process cannot access the file because another process has locked a portion of the file."},
      {39, "The disk is full."},
      {50, "The request is not supported."},
      {53, "The network path was not found."},
      {64, "The specified network name is no longer available."},
      {65, "Network access is denied."},
      {67, "The network name cannot be found."},
      {80, "The file exists."},
      {82, "The directory or file cannot be created."},
      {86, "The specified network password is not correct."},
      {87, "The parameter is incorrect."},
      {112, "There is not enough space on the disk."},
      {120, "This function is not supported on this system."},
      {122, "The data area passed to a system call is too small."},
      {123, "The filename, directory name, or volume label syntax is incorrect."},
      {126, "The specified module could not be found."},
      {127, "The specified procedure could not be found."},
      {145, "The directory is not empty."},
      {161, "The specified path is invalid."},
      {183, "Cannot create a file when that file already exists."},
      {193, "%1 is not a valid Win32 application."},
      {206, "The filename or extension is too long."},
      {223, "The file size exceeds the limit allowed and cannot be saved."},
      {234, "More data is available."},
      {258, "The wait operation timed out."},
      {259, "No more data is available."},
      {267, "The directory name is invalid."},
      {995, "The I/O operation has been aborted because of either a thread exit or an application request."},
      {1009, "The configuration registry database is corrupt."},
      {1010, "The configuration registry key is invalid."},
      {1011, "The configuration registry key could not be opened."},
      {1012, "The configuration registry key could not be read."},
      {1013, "The configuration registry key could not be written."},
      {1018, "Illegal operation attempted on a registry key that has been marked for deletion."},
      {1053, "The service did not respond to the start or control request in a timely fashion."},
      {1056, "An instance of the service is already running."},
      {1060, "The specified service does not exist as an installed service."},
      {1062, "The service has not been started."},
      {1073, "The specified service already exists."},
      {1117, "The request could not be performed because of an I/O device error."},
      {1155, "No application is associated with the specified file for this operation."},
      {1168, "Element not found."},
      {1203,
       "The network path was either typed incorrectly, does not exist, or the network provider is not "
       "currently available. Please try retyping the path or contact your network administrator."},
      {1222, "The network is not present or not started."},
      {1223, "The operation was canceled by the user."},
      {1231,
       "The network location cannot be reached. For information about network troubleshooting, see "
       "Windows Help."},
      {1314, "A required privilege is not held by the client."},
      {1317, "The specified account does not exist."},
      {1326, "The user name or password is incorrect."},
      {1315, "The name provided is not a properly formed account name."},
      {1332, "No mapping between account names and security IDs was done."},
      {1355, "The specified domain either does not exist or could not be contacted."},
      {1376, "The specified local group does not exist."},
      {1378, "The specified account name is already a member of the group."},
      {1387, "A new member could not be added to or removed from the local group because the member does not exist."},
      {1460, "This operation returned because the timeout period expired."},
      {1722, "The RPC server is unavailable."},
      {1921, "The name of the file cannot be resolved by the system."},
      {2138, "The Workstation service has not been started."},
      {2220, "The group name could not be found."},
      {2221, "The user name could not be found."},
      {2223, "The group already exists."},
      {2224, "The account already exists."},
      {2226, "This operation is only allowed on the primary domain controller of the domain."},
      {2236, "The user already belongs to this group."},
      {2250, "This network connection does not exist."},
      {2310, "This shared resource does not exist."},
      {2453, "Could not find domain controller for this domain."},
      {2692, "This machine is not currently joined to a domain."},
      {10060,
       "A connection attempt failed because the connected party did not properly respond after a period "
       "of time, or established connection failed because connected host has failed to respond."},
      {10061, "No connection could be made because the target machine actively refused it."},
      {11001, "No such host is known."},
      {11002,
       "This is usually a temporary error during hostname resolution and means that the local server "
       "did not receive a response from an authoritative server."},
      {11003, "A non-recoverable error occurred during a database lookup."},
      {11004, "The requested name is valid, but no data of the requested type was found."},
  };
  return table;
}

}  // namespace

std::string SystemMessageText(std::uint32_t code) {
  const auto& table = MessageTable();
  // A single hash lookup. A code with no entry, such as 7, gives an empty string with no line
  // ending, so an empty result tells "no text" apart from a real message.
  auto it = table.find(code);
  if (it == table.end()) return {};
  // The entry is copied as it is: the placeholder in the text for 193 is not filled in. CR LF is
  // appended only to texts that were found.
  return std::string(it->second) + "\r\n";
}

// Several errno values share one Win32 code, so the errno cannot be recovered from the result.
std::uint32_t Win32ErrorFromErrno(int err) {
  switch (err) {
    // Zero gives ERROR_SUCCESS rather than falling through to the ERROR_GEN_FAILURE default.
    case 0: return ERROR_SUCCESS;
    case ENOENT: return ERROR_FILE_NOT_FOUND;
    case ENOTDIR: return ERROR_PATH_NOT_FOUND;
    // EACCES, EPERM and EISDIR all give ERROR_ACCESS_DENIED, so opening a folder as a file reads
    // as a denied access.
    case EACCES:
    case EPERM:
    case EISDIR: return ERROR_ACCESS_DENIED;
    // EEXIST gives 183, the "already exists" code, not ERROR_FILE_EXISTS (80).
    case EEXIST: return ERROR_ALREADY_EXISTS;
    // Running out of quota (EDQUOT) is reported the same way as a full disk.
    case ENOSPC:
    case EDQUOT: return ERROR_DISK_FULL;
    // A busy file and a running executable opened for writing (ETXTBSY) both become a sharing
    // violation.
    case EBUSY:
    case ETXTBSY: return ERROR_SHARING_VIOLATION;
    case ENAMETOOLONG: return ERROR_FILENAME_EXCED_RANGE;
    case EINVAL: return ERROR_INVALID_PARAMETER;
    case EILSEQ: return ERROR_INVALID_NAME;
    case ENOTEMPTY: return ERROR_DIR_NOT_EMPTY;
    case EROFS: return ERROR_WRITE_PROTECT;
    case EXDEV: return ERROR_NOT_SAME_DEVICE;
    case EBADF: return ERROR_INVALID_HANDLE;
    case ENOMEM: return ERROR_NOT_ENOUGH_MEMORY;
    case ENOEXEC: return ERROR_BAD_EXE_FORMAT;
    case EMFILE:
    case ENFILE: return 4;  // ERROR_TOO_MANY_OPEN_FILES
    // Codes without a named constant in the header are written as numbers. Each has a table entry,
    // for example 1117 with its I/O device error text, and that entry is what SystemMessageText
    // returns for it.
    case EIO: return 1117;
    case ENOTSUP: return ERROR_NOT_SUPPORTED;
    // Too many levels of symbolic links comes back as 1921, whose text says the file name cannot
    // be resolved.
    case ELOOP: return 1921;
    case ETIMEDOUT: return 1460;
    case ECONNREFUSED: return 10061;
    case EHOSTUNREACH:
    // Host and network unreachable share one code.
    case ENETUNREACH: return 1231;
    case ECANCELED: return 1223;
    // Any errno not listed, EAGAIN for one, falls back to ERROR_GEN_FAILURE (31).
    default: return ERROR_GEN_FAILURE;
  }
}

// Only ENOENT gets the extra check. Example: ENOENT on /data/x/y.txt gives 3 when /data/x is
// missing, and 2 when /data/x exists as a folder.
std::uint32_t Win32ErrorFromErrno(int err, const std::filesystem::path& hostPath) {
  if (err == ENOENT) {
    std::error_code ec;
    // For a single relative name such as "a.txt" the parent is empty, so no check is made and the
    // plain mapping gives ERROR_FILE_NOT_FOUND.
    std::filesystem::path parent = hostPath.parent_path();
    // The error_code overload does not throw; it returns false when the parent cannot be examined.
    // A parent that is a file, or that cannot be examined, therefore also gives
    // ERROR_PATH_NOT_FOUND.
    if (!parent.empty() && !std::filesystem::is_directory(parent, ec)) return ERROR_PATH_NOT_FOUND;
  }
  // Every other errno, and ENOENT whose parent folder exists, uses the plain mapping.
  return Win32ErrorFromErrno(err);
}

}  // namespace qd::os
