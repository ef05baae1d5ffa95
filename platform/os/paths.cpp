#include "platform/os/paths.h"

#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <mutex>
#include <system_error>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "base/text_compare.h"
#include "platform/os/prefix.h"
#include "platform/os/win32_errors.h"

namespace fs = std::filesystem;

namespace qd::os {

namespace {

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

bool IsDriveLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

char LowerLetter(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

char UpperLetter(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

std::vector<std::string> SplitComponents(std::string_view s) {
  std::vector<std::string> parts;
  std::string current;
  for (char c : s) {
    if (IsSeparator(c)) {
      if (!current.empty()) parts.push_back(std::move(current));
      current.clear();
    } else {
      current += c;
    }
  }
  if (!current.empty()) parts.push_back(std::move(current));
  return parts;
}

// Applies "." and ".." to a component list; the first `fixed` components
// (server and share of a UNC name) are never removed.
std::vector<std::string> ResolveDots(const std::vector<std::string>& parts, std::size_t fixed) {
  std::vector<std::string> out;
  for (std::size_t i = 0; i < parts.size(); ++i) {
    const std::string& part = parts[i];
    if (i >= fixed && part == ".") continue;
    if (i >= fixed && part == "..") {
      if (out.size() > fixed) out.pop_back();
      continue;
    }
    out.push_back(part);
  }
  return out;
}

// The entries of a folder by their case-folded name (the smallest name of each), as read at
// one change time of the folder.
struct FolderListing {
  dev_t device = 0;
  ino_t inode = 0;
  struct timespec changed {};
  std::unordered_set<std::string> names;
  std::unordered_map<std::string, std::string> byFoldedName;
};

bool SameTime(const struct timespec& a, const struct timespec& b) {
  return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

// Whether a folder's entries have not changed for long enough that a listing read now cannot
// miss a change made within the same tick of the file system's clock.
bool SettledSince(const struct timespec& changed) {
  struct timespec now {};
  ::clock_gettime(CLOCK_REALTIME, &now);
  return now.tv_sec - changed.tv_sec >= 2;
}

// Listings of settled folders, so that resolving many paths through one folder reads it once.
// A listing answers only while the folder (same device and inode) still has the change time it
// was read at: adding, removing or renaming an entry, by this process or another, changes it.
thread_local std::unordered_map<std::string, FolderListing> t_listings;
constexpr std::size_t kMaxListings = 4096;

// The entry of `folder` named `name` without regard to case; the given
// spelling when it exists as is or nothing matches. Of several matches the
// smallest name wins, so the choice does not depend on directory order.
std::string FindEntryNoCase(const fs::path& folder, const std::string& name, bool& folderExists) {
  struct stat st {};
  if (!folderExists || ::stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
    folderExists = false;
    return name;
  }
  const FolderListing* listing = nullptr;
  if (auto it = t_listings.find(folder.native()); it != t_listings.end()) {
    const FolderListing& known = it->second;
    if (known.device == st.st_dev && known.inode == st.st_ino && SameTime(known.changed, st.st_ctim) &&
        SettledSince(st.st_ctim))
      listing = &known;
    else t_listings.erase(it);
  }
  if (!listing) {
    std::error_code ec;
    if (fs::exists(fs::symlink_status(folder / name, ec))) return name;
    FolderListing read;
    read.device = st.st_dev;
    read.inode = st.st_ino;
    read.changed = st.st_ctim;  // taken before the reading: a change during it shows as another time
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
      std::string entry = it->path().filename().string();
      std::string& best = read.byFoldedName[FoldCase(entry)];
      if (best.empty() || entry < best) best = entry;
      read.names.insert(std::move(entry));
    }
    if (ec) {
      folderExists = false;  // an unreadable folder: no entry can be matched in it
      return name;
    }
    if (!SettledSince(st.st_ctim)) {
      auto found = read.byFoldedName.find(FoldCase(name));
      if (found == read.byFoldedName.end()) folderExists = false;  // later components cannot exist either
      return found == read.byFoldedName.end() ? name : found->second;
    }
    if (t_listings.size() >= kMaxListings) t_listings.clear();
    listing = &(t_listings[folder.native()] = std::move(read));
  }
  if (listing->names.count(name)) return name;
  auto found = listing->byFoldedName.find(FoldCase(name));
  if (found == listing->byFoldedName.end()) {
    folderExists = false;  // later components cannot exist either
    return name;
  }
  return found->second;
}

std::string JoinResolved(const fs::path& base, const std::vector<std::string>& parts, bool trailingSeparator) {
  fs::path result = base;
  for (const std::string& part : parts) result /= part;
  // A path that exists as written resolves to itself: each component then exists in the given
  // spelling, which is what the lookup below would choose. Only other paths pay for the lookup.
  struct stat st {};
  if (parts.empty() || ::lstat(result.c_str(), &st) != 0) {
    result = base;
    bool exists = true;
    for (const std::string& part : parts) result /= FindEntryNoCase(result, part, exists);
  }
  std::string text = result.string();
  if (trailingSeparator && !parts.empty() && text.back() != '/') text += '/';
  return text;
}

// Strips the "\\?\" and "\\.\" forms: "\\?\C:\x" is C:\x, "\\?\UNC\s\x" is \\s\x.
std::string StripDevicePrefix(std::string path) {
  if (path.size() >= 4 && path[0] == '\\' && path[1] == '\\' && (path[2] == '?' || path[2] == '.') && path[3] == '\\') {
    std::string rest = path.substr(4);
    if (rest.size() >= 4 && EqualsNoCase(rest.substr(0, 4), "UNC\\")) return "\\\\" + rest.substr(4);
    return rest;
  }
  return path;
}

fs::path WithoutTrailingSeparator(fs::path path) {
  if (!path.has_filename() && path.has_relative_path()) path = path.parent_path();
  return path;
}

// The prefix as given and, when links lead to it, its canonical form. Worked out once for each
// prefix: every mapping back to a Windows path and every root test asks for it.
std::vector<fs::path> PrefixForms(const fs::path& prefix) {
  static std::mutex mutex;
  static fs::path cachedPrefix;
  static std::vector<fs::path> cachedForms;
  std::lock_guard lock(mutex);
  if (cachedForms.empty() || cachedPrefix != prefix) {
    cachedForms = {prefix};
    std::error_code ec;
    fs::path canonical = fs::weakly_canonical(prefix, ec);
    if (!ec && canonical != prefix) cachedForms.push_back(canonical);
    cachedPrefix = prefix;
  }
  return cachedForms;
}

// Whether a normalised absolute host path is "/" or a root folder of the prefix.
bool IsRootForm(const fs::path& path) {
  if (path == path.root_path()) return true;
  std::error_code ec;
  fs::path prefix = WithoutTrailingSeparator(fs::absolute(MachinePrefix(), ec).lexically_normal());
  for (const fs::path& p : PrefixForms(prefix)) {
    fs::path relative = path.lexically_relative(p);
    if (relative.empty() || *relative.begin() == "..") continue;
    std::vector<std::string> parts;
    for (const fs::path& part : relative)
      if (part != "." && !part.empty()) parts.push_back(part.string());
    if (parts.empty()) return true;
    if (parts[0] == "unc" && parts.size() <= 3) return true;  // the network, a server, a share
    const std::string& first = parts[0];
    if (parts.size() == 1 && first.size() == 7 && first.compare(0, 6, "drive_") == 0 && first[6] >= 'a' &&
        first[6] <= 'z')
      return true;
  }
  return false;
}

}  // namespace

bool IsRootHostPath(const fs::path& hostPath) {
  if (hostPath.empty()) return false;
  std::error_code ec;
  fs::path absolute = fs::absolute(hostPath, ec);
  if (ec) return false;
  if (IsRootForm(WithoutTrailingSeparator(absolute.lexically_normal()))) return true;
  // Asked as given: with a trailing separator a link stands for its target.
  struct stat st {};
  if (::lstat(hostPath.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) return false;
  fs::path real = fs::weakly_canonical(absolute, ec);
  return !ec && IsRootForm(WithoutTrailingSeparator(real));
}

bool IsRootPath(std::string_view path, std::string_view currentDirectory) {
  if (path.empty()) return false;
  return IsRootHostPath(ToHostPath(path, currentDirectory));
}

std::string DriveFolder(char driveLetter) {
  char letter = LowerLetter(driveLetter);
  if (letter == 'z') return "/";
  return (MachinePrefix() / (std::string("drive_") + letter)).string();
}

std::string ToHostPath(std::string_view input, std::string_view currentDir) {
  if (input.empty()) return {};
  if (input[0] == '/') {  // a host path: only the separators change
    std::string host(input);
    std::replace(host.begin(), host.end(), '\\', '/');
    return host;
  }
  std::string path(input);
  std::replace(path.begin(), path.end(), '/', '\\');
  path = StripDevicePrefix(path);
  bool trailing = IsSeparator(path.back());

  if (path.size() >= 2 && path[0] == '\\' && path[1] == '\\') {
    std::vector<std::string> parts = ResolveDots(SplitComponents(path), 2);
    return JoinResolved(MachinePrefix() / "unc", parts, trailing);
  }
  if (path.size() >= 2 && IsDriveLetter(path[0]) && path[1] == ':') {
    std::string rest = path.substr(2);
    if (!rest.empty() && rest[0] != '\\') {  // "D:x": relative to the current directory of that drive
      std::string cwd = currentDir.empty() ? CurrentDirectory() : std::string(currentDir);
      if (cwd.size() >= 2 && LowerLetter(cwd[0]) == LowerLetter(path[0]) && cwd[1] == ':')
        return ToHostPath(cwd + "\\" + rest, cwd);
    }
    std::vector<std::string> parts = ResolveDots(SplitComponents(rest), 0);
    return JoinResolved(DriveFolder(path[0]), parts, trailing);
  }
  std::string cwd = currentDir.empty() ? CurrentDirectory() : std::string(currentDir);
  bool cwdIsAbsolute = !cwd.empty() && (cwd[0] == '/' || (cwd.size() >= 2 && cwd[1] == ':') ||
                                        (cwd.size() >= 2 && IsSeparator(cwd[0]) && IsSeparator(cwd[1])));
  if (!cwdIsAbsolute) cwd = CurrentDirectory();
  if (path[0] == '\\') {  // rooted on the drive of the current directory
    if (cwd.size() >= 2 && cwd[1] == ':') return ToHostPath(cwd.substr(0, 2) + path, cwd);
    if (cwd[0] == '/') return ToHostPath("/" + path.substr(1), cwd);  // Z: is the host root
    return ToHostPath("C:" + path, cwd);
  }
  if (cwd[0] == '/') {  // relative to a host directory: dots resolved, no case lookup
    std::string host = (fs::path(cwd) / path).string();
    std::replace(host.begin(), host.end(), '\\', '/');
    std::string normal = fs::path(host).lexically_normal().string();
    return normal;
  }
  return ToHostPath(cwd + "\\" + path, cwd);
}

std::optional<std::string> ToWindowsPath(std::string_view hostPath) {
  if (hostPath.empty()) return std::nullopt;
  std::error_code ec;
  fs::path host = fs::absolute(fs::path(hostPath), ec).lexically_normal();
  if (ec) return std::nullopt;
  bool trailing = !host.has_filename() && host.has_relative_path();
  if (trailing) host = host.parent_path();

  for (const fs::path& p : PrefixForms(MachinePrefix())) {
    fs::path relative = host.lexically_relative(p);
    if (relative.empty() || *relative.begin() == "..") continue;
    std::vector<std::string> parts;
    for (const fs::path& part : relative) parts.push_back(part.string());
    if (parts.empty() || parts[0] == ".") continue;
    std::string result;
    std::size_t next = 1;
    if (parts[0].size() == 7 && parts[0].compare(0, 6, "drive_") == 0 && IsDriveLetter(parts[0][6])) {
      result = std::string(1, UpperLetter(parts[0][6])) + ":";
    } else if (parts[0] == "unc" && parts.size() >= 3) {
      result = "\\\\" + parts[1] + "\\" + parts[2];
      next = 3;
    } else {
      continue;
    }
    for (std::size_t i = next; i < parts.size(); ++i) result += "\\" + parts[i];
    if (next == 1 && parts.size() == 1) result += "\\";  // the drive root is "C:\"
    else if (trailing) result += "\\";
    return result;
  }
  return std::nullopt;
}

std::string ToSystemPath(std::string_view hostPath) {
  if (auto windows = ToWindowsPath(hostPath)) return *windows;
  return std::string(hostPath);
}

std::string CurrentDirectory() {
  std::error_code ec;
  fs::path cwd = fs::current_path(ec);
  if (ec) return "C:\\";
  return ToSystemPath(cwd.string());
}

unsigned SetCurrentDirectory(std::string_view path) {
  std::string host = ToHostPath(path);
  if (host.empty()) return ERROR_INVALID_NAME;
  if (::chdir(host.c_str()) != 0) return Win32ErrorFromErrno(errno, host);
  return ERROR_SUCCESS;
}

}  // namespace qd::os
