/*
 * Carries out shell copy and delete requests given as double-NUL-terminated lists of Windows
 * paths. Every source is first turned into host paths, expanding a wildcard in its last component,
 * before anything is changed. Delete then removes each tree; copy works out one target and copies
 * files, or whole folders recursively. The first non-zero Win32 code ends the operation.
 */
#include "platform/os/shell_file_operation.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>

#include "base/wildcard.h"
#include "platform/os/file_copy.h"
#include "platform/os/paths.h"
#include "platform/os/win32_errors.h"

namespace qd::os {

namespace fs = std::filesystem;

namespace {

// The host paths a source names: itself, or the entries of its folder that
// match the wildcard of its last component (without regard to case).
std::uint32_t ExpandSource(const std::string& windowsPath, bool filesOnly, std::vector<fs::path>& items) {
  size_t cut = windowsPath.find_last_of("\\/");
  std::string last = cut == std::string::npos ? windowsPath : windowsPath.substr(cut + 1);
  // Without a wildcard, symlink_status is used, so a dangling link still counts as an existing
  // source.
  if (!HasWildcard(last)) {
    fs::path host = ToHostPath(windowsPath);
    std::error_code ec;
    if (!fs::exists(fs::symlink_status(host, ec))) return Win32ErrorFromErrno(ENOENT, host);
    items.push_back(host);
    return ERROR_SUCCESS;
  }
  // With no separator, the wildcard is matched in the current folder ".".
  fs::path folder = ToHostPath(cut == std::string::npos ? std::string(".") : windowsPath.substr(0, cut + 1));
  std::error_code ec;
  if (!fs::is_directory(folder, ec)) return ERROR_PATH_NOT_FOUND;
  std::vector<fs::path> found;
  // An iteration error ends the loop and is returned after it.
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    std::error_code typeError;
    if (filesOnly && it->is_directory(typeError)) continue;
    if (MatchesWildcard(it->path().filename().string(), last)) found.push_back(it->path());
  }
  if (ec) return Win32ErrorFromErrno(ec.value(), folder);
  // Sorting gives a fixed order, independent of the directory listing.
  std::sort(found.begin(), found.end());
  items.insert(items.end(), found.begin(), found.end());
  return ERROR_SUCCESS;
}

// Compares canonical paths component by component: /a/b is inside /a, and /a is inside itself, but
// /a/bc is not inside /a/b.
bool IsInside(const fs::path& inner, const fs::path& outer) {
  std::error_code ec;
  fs::path a = fs::weakly_canonical(inner, ec), b = fs::weakly_canonical(outer, ec);
  auto mismatch = std::mismatch(b.begin(), b.end(), a.begin(), a.end());
  return mismatch.first == b.end();
}

std::uint32_t CopyItem(const fs::path& from, const fs::path& to) {
  std::error_code ec;
  if (!fs::is_directory(from, ec)) return CopyFile(from, to, false, true);
  // Copying a folder into its own subtree would copy its new copy again without end.
  if (IsInside(to, from)) return ERROR_INVALID_PARAMETER;  // a folder into itself
  // An existing folder at the destination is merged into; an existing non-folder there gives
  // ERROR_ALREADY_EXISTS.
  if (!fs::is_directory(to, ec)) {
    if (fs::exists(to, ec)) return ERROR_ALREADY_EXISTS;
    if (!fs::create_directory(to, ec)) return Win32ErrorFromErrno(ec.value(), to);
  }
  std::vector<fs::path> entries;
  for (fs::directory_iterator it(from, ec), end; !ec && it != end; it.increment(ec)) entries.push_back(it->path());
  if (ec) return Win32ErrorFromErrno(ec.value(), from);
  std::sort(entries.begin(), entries.end());
  for (const fs::path& entry : entries)
    if (std::uint32_t code = CopyItem(entry, to / entry.filename())) return code;
  return ERROR_SUCCESS;
}

// Whether making the folder would make a missing root on the way: a drive, a
// server or a share does not come into being by creating folders.
bool NeedsMissingRoot(const fs::path& folder) {
  std::error_code ec;
  // Walks up until an existing ancestor is found; meeting a root host path first means that root
  // is missing.
  for (fs::path p = folder; !p.empty() && p != p.root_path(); p = p.parent_path()) {
    if (fs::exists(p, ec)) return false;
    if (IsRootHostPath(p)) return true;
  }
  return false;
}

}  // namespace

std::vector<std::string> SplitDoubleNulList(std::string_view list) {
  std::vector<std::string> items;
  // An empty item ends the list: "a\0b\0\0" gives {"a","b"}, and a list with no final NUL still
  // yields its last item.
  while (!list.empty() && list.front() != '\0') {
    size_t end = list.find('\0');
    items.emplace_back(list.substr(0, end));
    if (end == std::string_view::npos) break;
    list.remove_prefix(end + 1);
  }
  return items;
}

std::uint32_t ShellFileOperation(std::uint32_t function, std::string_view from, std::string_view to,
                                 std::uint32_t flags, bool& anyOperationsAborted) {
  anyOperationsAborted = false;
  std::vector<fs::path> sources;
  for (const std::string& source : SplitDoubleNulList(from))
    if (std::uint32_t code = ExpandSource(source, (flags & FOF_FILESONLY) != 0, sources)) return code;
  // A wildcard that matched nothing leaves no sources.
  if (sources.empty()) return ERROR_FILE_NOT_FOUND;

  if (function == FO_DELETE) {
    // A root among the sources refuses the whole operation before anything is removed.
    for (const fs::path& item : sources)
      if (IsRootHostPath(item)) return ERROR_FILE_NOT_FOUND;
    for (const fs::path& item : sources)
      if (std::uint32_t code = RemoveTree(item)) return code;
    return ERROR_SUCCESS;
  }
  if (function != FO_COPY) return ERROR_NOT_SUPPORTED;

  std::vector<std::string> targets = SplitDoubleNulList(to);
  if (targets.size() != 1) return ERROR_INVALID_PARAMETER;
  fs::path target = ToHostPath(targets[0]);
  if (NeedsMissingRoot(target)) return ERROR_PATH_NOT_FOUND;
  std::error_code ec;
  // Several sources into a missing target create it as a folder. A single source with a non-folder
  // target leaves intoFolder false; the target's parent is made and the item is copied under the
  // target's name.
  bool intoFolder = fs::is_directory(target, ec);
  if (!intoFolder && sources.size() > 1) {
    fs::create_directories(target, ec);  // the folder the items go into
    if (ec) return Win32ErrorFromErrno(ec.value(), target);
    intoFolder = true;
  }
  if (!intoFolder) fs::create_directories(target.parent_path(), ec);
  for (const fs::path& item : sources) {
    fs::path destination = intoFolder ? target / item.filename() : target;
    if (std::uint32_t code = CopyItem(item, destination)) return code;
  }
  return ERROR_SUCCESS;
}

}  // namespace qd::os
