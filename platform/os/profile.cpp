/*
 * Reads and edits ini files the way the Windows profile functions do, on files mapped through the
 * machine prefix. A file is parsed into an IniFile of raw lines that remembers its encoding and
 * newline. Every lookup rescans those lines with ParseLine and compares section and key names
 * case-folded. Reads go through LoadIni, which serves unchanged files from a small process-wide
 * cache. Writes copy the cached lines, edit the copy and hand it to SaveIni, which rewrites the
 * whole file and drops the cache entry; lines that are not edited, comments included, are written
 * back as they were.
 */
#include "platform/os/profile.h"

#include <sys/stat.h>

#include <atomic>
#include <memory>
#include <mutex>

#include "base/bounded_file.h"
#include "base/text.h"
#include "base/text_compare.h"
#include "platform/os/encoding.h"
#include "platform/os/file_io.h"
#include "platform/os/paths.h"
#include "platform/os/win32_errors.h"

namespace qd::os {

namespace {

enum class LineKind { Blank, Comment, Section, Entry };

struct ParsedLine {
  LineKind kind = LineKind::Blank;
  std::string_view name;   // section or key name
  std::string_view value;  // entry value, trimmed, quotes kept
};

ParsedLine ParseLine(std::string_view raw) {
  std::string_view line = TrimLine(raw);
  if (line.empty()) return {};
  // Only a semicolon at the start of the trimmed line makes a comment; one after a value stays
  // part of the value.
  if (line.front() == ';') return {LineKind::Comment, {}, {}};
  if (line.front() == '[') {
    std::size_t close = line.find(']');
    std::string_view name = line.substr(1, close == std::string_view::npos ? std::string_view::npos : close - 1);
    return {LineKind::Section, TrimLine(name), {}};
  }
  std::size_t eq = line.find('=');
  // A line without '=' is an entry whose name is the whole line and whose value is empty, so it
  // can match a key lookup.
  if (eq == std::string_view::npos) return {LineKind::Entry, line, {}};
  return {LineKind::Entry, TrimLine(line.substr(0, eq)), TrimLine(line.substr(eq + 1))};
}

// An ini file as lines, remembering its encoding and line ending for writing.
struct IniFile {
  std::vector<std::string> lines;
  TextFileEncoding encoding = TextFileEncoding::Utf8;
  std::string newline = "\r\n";
  bool exists = false;

  // First line of the section's header, or lines.size().
  std::size_t FindSection(std::string_view section) const {
    // With duplicate headers only the first section is found; later ones are never read or written
    // by name.
    std::string folded = FoldCase(TrimLine(section));
    for (std::size_t i = 0; i < lines.size(); ++i) {
      ParsedLine p = ParseLine(lines[i]);
      if (p.kind == LineKind::Section && FoldCase(p.name) == folded) return i;
    }
    return lines.size();
  }

  // One past the last line of the section that starts at `header`.
  std::size_t SectionEnd(std::size_t header) const {
    std::size_t i = header + 1;
    while (i < lines.size() && ParseLine(lines[i]).kind != LineKind::Section) ++i;
    return i;
  }

  // Not found is lines.size(), not the section end, so callers compare the result with
  // lines.size().
  std::size_t FindKey(std::size_t header, std::string_view key) const {
    std::string folded = FoldCase(TrimLine(key));
    std::size_t end = SectionEnd(header);
    for (std::size_t i = header + 1; i < end; ++i) {
      ParsedLine p = ParseLine(lines[i]);
      if (p.kind == LineKind::Entry && FoldCase(p.name) == folded) return i;
    }
    return lines.size();
  }
};

std::string HostFileOf(std::string_view file) {
  // A name with no slash, backslash or colon is a file in C:\windows, so "win.ini" maps as
  // C:\windows\win.ini.
  if (file.find_first_of("\\/:") == std::string_view::npos) return ToHostPath("C:\\windows\\" + std::string(file));
  return ToHostPath(file);
}

std::atomic<std::uint64_t> filesParsed{0};

std::uint32_t ParseIni(std::string_view file, IniFile& ini) {
  // Counted before any read, so a missing file counts too; the count rises only when the cache did
  // not serve the file.
  ++filesParsed;
  std::string bytes;
  const std::string host = HostFileOf(file);
  const FileReadResult read = ReadBoundedFile(host, kProfileMaxFileBytes, bytes);
  // A missing file reads as an empty one with exists left false; oversized and non-regular files
  // are refused without being read.
  if (read.status == FileReadStatus::Missing) return ERROR_SUCCESS;
  if (read.status == FileReadStatus::NotRegular) return ERROR_ACCESS_DENIED;
  if (read.status == FileReadStatus::TooLarge) return ERROR_NOT_ENOUGH_MEMORY;
  if (!read.ok()) return Win32ErrorFromErrno(read.error, host);
  ini.exists = true;
  std::string text = DecodeTextFile(bytes, &ini.encoding);
  bytes = std::string();  // not held while the lines are made
  // LF is kept only when the text has LF but no CRLF anywhere; a mixed file, or one with no
  // newline, is written with CRLF.
  if (text.find("\r\n") == std::string::npos && text.find('\n') != std::string::npos) ini.newline = "\n";
  std::size_t pos = 0;
  // A final newline adds no empty line: "a\r\nb\r\n" gives "a" and "b", because pos then equals
  // the size.
  while (pos < text.size()) {
    std::size_t end = text.find('\n', pos);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(pos, end - pos);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    ini.lines.push_back(std::move(line));
    pos = end + 1;
  }
  ini.lines.shrink_to_fit();
  return ERROR_SUCCESS;
}

// The files parsed last, so that a run reading many values of the same file reads and
// parses it once. An entry holds while the file is the same one, unchanged (device, inode,
// size, modification and change times); a write of this process drops it. Only a few
// files are kept, so the cache holds at most that many times the largest file.
class IniCache {
 public:
  static constexpr std::size_t kFiles = 4;

  // A hit returns the shared parsed file itself; it is const, so an editor copies it first.
  std::shared_ptr<const IniFile> Find(const std::string& host, const struct stat& st) {
    std::lock_guard lock(mutex_);
    for (const Entry& e : entries_) {
      if (e.host == host && Same(e.st, st)) return e.ini;
    }
    return nullptr;
  }
  void Store(const std::string& host, const struct stat& st, std::shared_ptr<const IniFile> ini) {
    std::lock_guard lock(mutex_);
    DropLocked(host);
    // The oldest stored entry is evicted, and Find does not reorder, so eviction is first in,
    // first out; holders of an evicted shared_ptr keep their copy alive.
    if (entries_.size() == kFiles) entries_.erase(entries_.begin());
    entries_.push_back({host, st, std::move(ini)});
  }
  void Drop(const std::string& host) {
    std::lock_guard lock(mutex_);
    DropLocked(host);
  }

 private:
  struct Entry {
    std::string host;
    struct stat st;
    std::shared_ptr<const IniFile> ini;
  };
  static bool Same(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino && a.st_size == b.st_size &&
           a.st_mtim.tv_sec == b.st_mtim.tv_sec && a.st_mtim.tv_nsec == b.st_mtim.tv_nsec &&
           a.st_ctim.tv_sec == b.st_ctim.tv_sec && a.st_ctim.tv_nsec == b.st_ctim.tv_nsec;
  }
  void DropLocked(const std::string& host) {
    std::erase_if(entries_, [&](const Entry& e) { return e.host == host; });
  }
  std::mutex mutex_;
  std::vector<Entry> entries_;
};

IniCache& Cache() {
  static IniCache cache;
  return cache;
}

// The parsed file, from the cache when the file has not changed since it was parsed. A
// missing file is an empty one (not kept: nothing was read).
std::uint32_t LoadIni(std::string_view file, std::shared_ptr<const IniFile>& result) {
  const std::string host = HostFileOf(file);
  struct stat st {};
  // Only a regular file is looked up in the cache; anything else goes to ParseIni, which reports
  // it.
  const bool exists = ::stat(host.c_str(), &st) == 0 && S_ISREG(st.st_mode);
  if (exists) {
    if ((result = Cache().Find(host, st))) return ERROR_SUCCESS;
  }
  auto ini = std::make_shared<IniFile>();
  if (std::uint32_t rc = ParseIni(file, *ini); rc != ERROR_SUCCESS) return rc;
  struct stat after {};
  // Kept only when the file read is still the one checked above.
  if (exists && ini->exists && ::stat(host.c_str(), &after) == 0) {
    // The stat taken before the parse is what gets stored, so a later Find matches only the file
    // state that was checked before and after reading.
    if (after.st_ino == st.st_ino && after.st_size == st.st_size && after.st_mtim.tv_nsec == st.st_mtim.tv_nsec &&
        after.st_mtim.tv_sec == st.st_mtim.tv_sec)
      Cache().Store(host, st, ini);
  }
  result = std::move(ini);
  return ERROR_SUCCESS;
}

std::uint32_t SaveIni(std::string_view file, const IniFile& ini) {
  std::string text;
  for (const std::string& line : ini.lines) text += line + ini.newline;
  TextFileEncoding encoding = ini.encoding;
  // An ANSI file whose new text holds characters outside the ANSI set is written as UTF-8 instead.
  if (encoding == TextFileEncoding::Ansi && !IsAnsiRepresentable(text)) encoding = TextFileEncoding::Utf8;
  const std::string host = HostFileOf(file);
  // The entry is dropped before the write and again after it, so an entry another thread stores
  // from the old contents while the write runs does not survive.
  Cache().Drop(host);
  std::uint32_t rc = WriteFileAtomically(host, EncodeTextFile(text, encoding));
  Cache().Drop(host);
  return rc;
}

std::string_view StripQuotes(std::string_view value) {
  // Only a matching pair of the same quote is removed: 'x' gives x, and "x' stays as written.
  if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front())
    return value.substr(1, value.size() - 2);
  return value;
}

// The first `maxChars` characters of a UTF-8 text.
std::string_view CutToChars(std::string_view s, std::size_t maxChars) {
  std::size_t chars = 0;
  for (std::size_t i = 0; i < s.size(); ++i) {
    // Trace of "héllo" with maxChars 2: h and the lead byte of é are counted and é's second byte
    // is skipped. At l the count is already 2, so the first three bytes are returned.
    if ((static_cast<unsigned char>(s[i]) & 0xC0) == 0x80) continue;  // continuation byte
    if (chars == maxChars) return s.substr(0, i);
    ++chars;
  }
  return s;
}

}  // namespace

std::uint64_t ProfileFilesParsed() { return filesParsed; }

std::string ProfileFileProblem(std::string_view file) {
  const std::string host = HostFileOf(file);
  struct stat st {};
  // A file that cannot be stat'ed, such as a missing one, is no problem, since reads then see an
  // empty file.
  if (::stat(host.c_str(), &st) != 0) return {};
  FileReadResult refused;
  // These are the same two refusals ParseIni makes, described here before any read.
  if (!S_ISREG(st.st_mode)) refused.status = FileReadStatus::NotRegular;
  else if (static_cast<std::uintmax_t>(st.st_size) > kProfileMaxFileBytes) refused.status = FileReadStatus::TooLarge;
  else return {};
  return DescribeFileRead(refused, "the ini file", std::string(file), kProfileMaxFileBytes);
}

std::string GetPrivateProfileString(std::string_view section, std::string_view key, std::string_view defaultValue,
                                    std::string_view file) {
  std::shared_ptr<const IniFile> loaded;
  if (LoadIni(file, loaded) == ERROR_SUCCESS) {
    const IniFile& ini = *loaded;
    std::size_t header = ini.FindSection(section);
    if (header < ini.lines.size()) {
      std::size_t line = ini.FindKey(header, key);
      // A found value comes back with one pair of surrounding quotes removed and cut to
      // kProfileValueMaxChars characters.
      if (line < ini.lines.size())
        return std::string(CutToChars(StripQuotes(ParseLine(ini.lines[line]).value), kProfileValueMaxChars));
    }
  }
  // Trailing blanks are trimmed only from the default; ParseLine has already trimmed values found
  // in the file.
  while (!defaultValue.empty() && (defaultValue.back() == ' ' || defaultValue.back() == '\t'))
    defaultValue.remove_suffix(1);
  return std::string(CutToChars(defaultValue, kProfileValueMaxChars));
}

std::uint32_t WritePrivateProfileString(std::string_view section, std::optional<std::string_view> key,
                                        std::optional<std::string_view> value, std::string_view file) {
  std::shared_ptr<const IniFile> loaded;
  if (std::uint32_t rc = LoadIni(file, loaded); rc != ERROR_SUCCESS) return rc;
  IniFile ini = *loaded;  // the cached one stays as it is until the file is written
  std::size_t header = ini.FindSection(section);
  bool sectionFound = header < ini.lines.size();

  // Deleting a section removes its header and every line up to the next header, comments and blank
  // lines included.
  if (!key) {  // delete the section
    if (!sectionFound) return ERROR_SUCCESS;
    std::size_t end = ini.SectionEnd(header);
    ini.lines.erase(ini.lines.begin() + static_cast<std::ptrdiff_t>(header),
                    ini.lines.begin() + static_cast<std::ptrdiff_t>(end));
    return SaveIni(file, ini);
  }
  std::string entry = std::string(TrimLine(*key)) + "=" + std::string(value ? *value : std::string_view());
  if (!sectionFound) {
    // Deleting a key of a missing section changes nothing and writes nothing.
    if (!value) return ERROR_SUCCESS;
    // A blank line goes before the new header unless the file is empty or already ends with a
    // blank line.
    if (!ini.lines.empty() && !TrimLine(ini.lines.back()).empty()) ini.lines.emplace_back();
    ini.lines.push_back("[" + std::string(TrimLine(section)) + "]");
    ini.lines.push_back(entry);
    return SaveIni(file, ini);
  }
  std::size_t line = ini.FindKey(header, *key);
  if (line < ini.lines.size()) {
    // A null value erases the line. Otherwise the key keeps its spelling from the file but not the
    // spacing around '=', so "Key = 1" becomes "Key=2".
    if (!value) ini.lines.erase(ini.lines.begin() + static_cast<std::ptrdiff_t>(line));
    else ini.lines[line] = std::string(ParseLine(ini.lines[line]).name) + "=" + std::string(*value);
    return SaveIni(file, ini);
  }
  if (!value) return ERROR_SUCCESS;
  // Example: ["[a]", "x=1", "", "[b]"] plus y=2 gives SectionEnd 3, stepped back past the blank
  // line to 2. So y=2 follows x=1, and the blank line still separates [b].
  std::size_t insertAt = ini.SectionEnd(header);
  while (insertAt > header + 1 && TrimLine(ini.lines[insertAt - 1]).empty()) --insertAt;  // after the last entry
  ini.lines.insert(ini.lines.begin() + static_cast<std::ptrdiff_t>(insertAt), entry);
  return SaveIni(file, ini);
}

std::vector<std::string> GetPrivateProfileSectionNames(std::string_view file) {
  std::shared_ptr<const IniFile> loaded;
  std::vector<std::string> names;
  if (LoadIni(file, loaded) != ERROR_SUCCESS) return names;
  const IniFile& ini = *loaded;
  for (const std::string& line : ini.lines) {
    ParsedLine p = ParseLine(line);
    if (p.kind == LineKind::Section) names.emplace_back(p.name);
  }
  return names;
}

std::vector<std::string> GetPrivateProfileKeyNames(std::string_view section, std::string_view file) {
  std::shared_ptr<const IniFile> loaded;
  std::vector<std::string> names;
  if (LoadIni(file, loaded) != ERROR_SUCCESS) return names;
  const IniFile& ini = *loaded;
  std::size_t header = ini.FindSection(section);
  if (header >= ini.lines.size()) return names;
  std::size_t end = ini.SectionEnd(header);
  for (std::size_t i = header + 1; i < end; ++i) {
    ParsedLine p = ParseLine(ini.lines[i]);
    if (p.kind != LineKind::Entry) continue;
    bool seen = false;
    // Keys are deduplicated case-insensitively, keeping the first spelling; entries without '='
    // are listed as well.
    for (const std::string& n : names) seen = seen || EqualsNoCase(n, p.name);
    if (!seen) names.emplace_back(p.name);
  }
  return names;
}

}  // namespace qd::os
