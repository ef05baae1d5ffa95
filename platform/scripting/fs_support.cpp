/*
 * Maps Win32 error codes to runtime errors, splits and joins Windows-path text, and reads the host
 * file system for directory listings and file times. normalizePath runs first in joinPath,
 * lastComponent and parentPath, so they only ever see one separator form and no trailing separator
 * except at a root. raiseForWin32 and raiseFs never return, which lets callers treat a failed
 * check as the end of the operation.
 */
#include "platform/scripting/fs_support.h"

#include <algorithm>
#include <chrono>
#include <ctime>

#include "base/text_compare.h"
#include "platform/automation/error.h"
#include "platform/automation/ole_date.h"
#include "platform/os/paths.h"
#include "platform/os/win32_errors.h"

namespace fs = std::filesystem;

namespace qd::scripting {

void raiseFs(int32_t number) { RaiseError(number); }

// Every case calls raiseFs, which is declared noreturn, so no break is needed between groups; any
// code not listed becomes invalid procedure call.
void raiseForWin32(uint32_t code) {
  switch (code) {
    case os::ERROR_FILE_NOT_FOUND: raiseFs(err::FileNotFound);
    case os::ERROR_PATH_NOT_FOUND:
    case os::ERROR_BAD_NETPATH:
    case os::ERROR_BAD_NET_NAME: raiseFs(err::PathNotFound);
    case os::ERROR_ACCESS_DENIED:
    case os::ERROR_SHARING_VIOLATION:
    case os::ERROR_WRITE_PROTECT:
    case os::ERROR_DIR_NOT_EMPTY: raiseFs(err::PermissionDenied);
    case os::ERROR_FILE_EXISTS:
    case os::ERROR_ALREADY_EXISTS: raiseFs(err::FileAlreadyExists);
    case os::ERROR_INVALID_NAME:
    case os::ERROR_FILENAME_EXCED_RANGE: raiseFs(err::BadFileName);
    case os::ERROR_DISK_FULL: raiseFs(err::DiskFull);
    case os::ERROR_FILE_TOO_LARGE: raiseFs(err::OutOfMemory);  // a file over the text-stream limit
    default: raiseFs(err::InvalidProcedureCall);
  }
}

// A leading '/' marks a host path; anything else, including the empty string, is treated as a
// Windows path using '\'.
char separatorOf(std::string_view path) { return !path.empty() && path[0] == '/' ? '/' : '\\'; }

std::string normalizePath(std::string_view path) {
  std::string out(path);
  const char sep = separatorOf(path);
  if (sep == '\\') std::replace(out.begin(), out.end(), '/', '\\');
  // A drive root ("C:\") and a host root ("/") keep their separator.
  while (out.size() > 1 && out.back() == sep && !(out.size() == 3 && out[1] == ':')) out.pop_back();
  // A bare drive gains its separator, so "C:" and "C:\" both normalize to "C:\"; a longer path
  // such as "C:\a\b\" only loses its trailing separators, giving "C:\a\b".
  if (out.size() == 2 && out[1] == ':') out += '\\';
  return out;
}

std::string joinPath(std::string_view folder, std::string_view name) {
  std::string out = normalizePath(folder);
  const char sep = separatorOf(out);
  // An empty folder yields the name unchanged; otherwise a separator is added unless the
  // normalized folder already ends in one, as a root such as "C:\" or "/" does.
  if (out.empty()) return std::string(name);
  if (out.back() != sep) out += sep;
  out += name;
  return out;
}

std::string lastComponent(std::string_view path) {
  std::string p = normalizePath(path);
  size_t cut = p.find_last_of("\\/");
  // Without any separator, a drive prefix is dropped: "C:x" gives "x", and a plain "x" is returned
  // whole.
  if (cut == std::string::npos) {
    size_t colon = p.find(':');
    return colon == std::string::npos ? p : p.substr(colon + 1);
  }
  return p.substr(cut + 1);
}

std::string parentPath(std::string_view path) {
  std::string p = normalizePath(path);
  size_t cut = p.find_last_of("\\/");
  // A path with no separator, such as "x", has no parent and yields the empty string.
  if (cut == std::string::npos) return "";
  // "\\server" and "\\server\share" are roots of the network: they have no parent.
  if (p.rfind("\\\\", 0) == 0 && p.find_first_of("\\/", 2) >= cut) return "";
  if (cut == 0) return p.substr(0, 1);                 // "/x" -> "/"
  if (cut == 2 && p[1] == ':') return p.substr(0, 3);  // "C:\x" -> "C:\"
  return p.substr(0, cut);
}

fs::path hostPathOf(std::string_view windowsPath) { return fs::path(os::ToHostPath(windowsPath)); }

std::vector<std::string> listEntries(const fs::path& folder, bool folders) {
  std::vector<std::pair<std::string, std::string>> found;
  std::error_code ec;
  // Iteration stops quietly at the first error, so a missing or unreadable folder gives whatever
  // was listed so far, possibly nothing; an entry whose type can't be read counts as a file, since
  // is_directory returns false on error.
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    std::error_code sec;
    bool isDir = it->is_directory(sec);
    if (isDir != folders) continue;
    std::string name = it->path().filename().string();
    // Each name is paired with its case-folded form, so the sort orders by folded name and uses
    // the original name only to break ties.
    found.emplace_back(FoldCase(name), name);
  }
  std::sort(found.begin(), found.end());
  std::vector<std::string> out;
  out.reserve(found.size());
  for (auto& f : found) out.push_back(std::move(f.second));
  return out;
}

// The file-clock time is converted to system time, broken into local calendar fields and rebuilt
// as an OLE date; only whole seconds survive, since std::tm holds no fraction.
double oleDateOfFileTime(fs::file_time_type t) {
  auto sys = std::chrono::file_clock::to_sys(t);
  std::time_t secs = std::chrono::system_clock::to_time_t(sys);
  std::tm local{};
  localtime_r(&secs, &local);
  DateTimeParts p;
  // std::tm counts years from 1900 and months from 0, hence the offsets.
  p.year = local.tm_year + 1900;
  p.month = local.tm_mon + 1;
  p.day = local.tm_mday;
  p.hour = local.tm_hour;
  p.minute = local.tm_min;
  p.second = local.tm_sec;
  return MakeOleDate(p);
}

}  // namespace qd::scripting
