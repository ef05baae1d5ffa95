#include "common/resource_table.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <system_error>

#include "base/text.h"
#include "common/file_system_path.h"
#include "common/file_utils.h"
#include "common/this_program.h"
#include "platform/automation/error.h"
#include "platform/os/paths.h"

namespace qd {
namespace {

struct Entry {
  std::string_view id;
  std::string_view text;
};

// Every identifier the system looks up, with its en-US text.
constexpr Entry kEnUs[] = {
    // Event-type words of text-file log lines.
    {"ERROR_TYPE_ID", "Error"},
    {"WARNING_TYPE_ID", "Warning"},
    {"INFO_TYPE_ID", "Information"},
    // The library's own errors; %1.. in the order their callers pass them.
    {"brnCouldNotGetAvailableDiskSpaceError2", "Could not get the available disk space of '%1'."},
    {"brnPathNotFoundError3", "The path '%1' was not found."},
    {"brnFileNotFoundError3", "The file '%1' was not found."},
    {"brnFileReadOnlyError", "The file '%1' is read-only."},
    {"brnCopyingFileError", "The file '%1' could not be copied to '%2': %3"},
    // Name of the built-in macro that tests group membership (no quote characters: it is put into SQL).
    {"MACRO_USER_IN_GROUP", "<User is in group>"},
    // Message of the expression solver; %1 the field name.
    {"FIELD_NOT_FOUND_IN_SET_OF_FIELDS", "The field '%1' was not found in the set of fields."},
    // Per-rule log files: folder, file name (%1 time slot, %2 rule id), date
    // format of the time slot, and the end of a rule's file names (%1 rule id).
    {"LOG_FILE_FOLDER", "Logs"},
    {"LOG_FILE_NAME", "Px%1_%2.log"},
    {"LOG_FILE_DATE_FORMAT", "yyyymmdd"},
    {"LOG_FILE_SUFFIX", "_%1.log"},
};

bool IsSafeCultureName(std::string_view culture) {
  return !culture.empty() && culture.size() <= 85 && std::all_of(culture.begin(), culture.end(), [](char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_';
  });
}

std::string Unescape(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\\' || i + 1 == text.size()) {
      out += text[i];
      continue;
    }
    switch (text[i + 1]) {
      case 'n':
        out += '\n';
        ++i;
        break;
      case 'r':
        out += '\r';
        ++i;
        break;
      case 't':
        out += '\t';
        ++i;
        break;
      case '\\':
        out += '\\';
        ++i;
        break;
      default: out += '\\'; break;
    }
  }
  return out;
}

// The culture file's text, or nothing when it does not exist.
bool ReadCultureFile(const std::string& culture, std::string& text) {
  std::string path = basFileSystem::ConcatenatePath(ThisProgram().folder, "resources\\" + culture + ".txt");
  std::error_code ec;
  if (!std::filesystem::is_regular_file(os::ToHostPath(path), ec)) return false;
  text = basFileUtils::ReadTextFile(path, 2);
  return true;
}

}  // namespace

const char* CQdResourceTable::BuiltInText(std::string_view identifier) noexcept {
  for (const Entry& e : kEnUs)
    if (e.id == identifier) return e.text.data();
  return nullptr;
}

std::map<std::string, std::string, std::less<>> CQdResourceTable::ParseCultureFile(std::string_view text) {
  std::map<std::string, std::string, std::less<>> entries;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    std::string_view line = text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
    start = end == std::string_view::npos ? text.size() : end + 1;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    std::string_view trimmed = Trim(line, kSpacesAndTabs);
    if (trimmed.empty() || trimmed.front() == '#' || trimmed.front() == ';') continue;
    size_t eq = line.find('=');
    if (eq == std::string_view::npos) continue;
    std::string_view id = Trim(line.substr(0, eq), kSpacesAndTabs);
    std::string_view text = line.substr(eq + 1);
    text = TrimLeft(text, kSpacesAndTabs);
    if (!id.empty()) entries.emplace(std::string(id), Unescape(text));
  }
  return entries;
}

void CQdResourceTable::Initialize(const std::string& culture) {
  culture_.clear();
  if (!IsSafeCultureName(culture)) return;
  std::string text;
  if (ReadCultureFile(culture, text)) {
    culture_ = ParseCultureFile(text);
    return;
  }
  size_t dash = culture.find('-');
  if (dash != std::string::npos && ReadCultureFile(culture.substr(0, dash), text)) culture_ = ParseCultureFile(text);
}

std::string CQdResourceTable::GetString(const std::string& Name) {
  if (auto it = culture_.find(Name); it != culture_.end()) return it->second;
  if (const char* text = BuiltInText(Name)) return text;
  RaiseError(1814, "QdResources", "The specified resource name cannot be found in the image file.");
}

}  // namespace qd
