/*
 * Reads .reg text into the in-memory key table and writes the table back out as .reg text. Parser
 * decodes the bytes, joins continued lines, checks the header once, and sends each line to the key
 * or the value handler. A key line sets the key that later value lines change, and those changes
 * go through SetValue and EraseValue. EnsureKey, MissingParentCost and EraseKeyTree keep keys by
 * case-folded path and add the parents a key line implies. FormatRegFile walks the map in
 * folded-path order, so a parent is written before its children.
 */
#include "platform/os/reg_file.h"

#include <algorithm>
#include <cstdio>

#include "base/text.h"
#include "base/text_compare.h"

namespace qd::os {

namespace {

constexpr std::string_view kHeader5 = "Windows Registry Editor Version 5.00";
constexpr std::string_view kHeader4 = "REGEDIT4";

// One root's full name and short alias: ParseRegistryRoot accepts either, RegistryRootName gives
// back the full name.
struct RootName {
  RegistryRoot root;
  const char* name;
  const char* alias;
};

constexpr RootName kRoots[] = {
    {RegistryRoot::ClassesRoot, "HKEY_CLASSES_ROOT", "HKCR"},
    {RegistryRoot::CurrentUser, "HKEY_CURRENT_USER", "HKCU"},
    {RegistryRoot::LocalMachine, "HKEY_LOCAL_MACHINE", "HKLM"},
    {RegistryRoot::Users, "HKEY_USERS", "HKU"},
    {RegistryRoot::CurrentConfig, "HKEY_CURRENT_CONFIG", "HKCC"},
};

// Gives 0 to 15, or -1 for any other character, which ParseHexNumber treats as failure.
int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Reads 1 to `maxDigits` hex digits making up all of `s`.
std::optional<std::uint64_t> ParseHexNumber(std::string_view s, std::size_t maxDigits) {
  // At most 8 digits are asked for, so the 64-bit value cannot overflow. For example "1f" gives
  // 31, while "" or "123456789" (limit 8) give nothing.
  if (s.empty() || s.size() > maxDigits) return std::nullopt;
  std::uint64_t value = 0;
  for (char c : s) {
    int d = HexDigit(c);
    if (d < 0) return std::nullopt;
    value = value * 16 + static_cast<unsigned>(d);
  }
  return value;
}

// Reads a quoted text starting at s[pos] == '"' with the escapes \\ and \";
// any other backslash is kept as written. pos ends after the closing quote.
std::optional<std::string> ParseQuoted(std::string_view s, std::size_t& pos) {
  std::string out;
  // For example, the text "a\"b\x" becomes a"b\x.
  for (++pos; pos < s.size(); ++pos) {
    char c = s[pos];
    if (c == '"') {
      ++pos;
      return out;
    }
    if (c == '\\' && pos + 1 < s.size() && (s[pos + 1] == '\\' || s[pos + 1] == '"')) c = s[++pos];
    out += c;
  }
  return std::nullopt;  // no closing quote
}

// "01,ff, 0a" (a trailing comma allowed) to bytes.
std::optional<std::string> ParseHexBytes(std::string_view s) {
  std::string bytes;
  // For example, "01,ff, 0a," gives three bytes: after "0a" the rest trims to empty and the loop
  // ends. An empty text gives no bytes and is valid. "01,,02" fails on its empty item.
  s = TrimLine(s);
  while (!s.empty()) {
    std::size_t comma = s.find(',');
    std::string_view item = TrimLine(s.substr(0, comma));
    auto byte = ParseHexNumber(item, 2);
    if (!byte) return std::nullopt;
    bytes += static_cast<char>(*byte);
    if (comma == std::string_view::npos) break;
    s = TrimLine(s.substr(comma + 1));
  }
  return bytes;
}

bool IsStringType(std::uint32_t type) { return type == REG_SZ || type == REG_EXPAND_SZ || type == REG_MULTI_SZ; }

// REGEDIT4 files keep string data of hex(2) and hex(7) values in ANSI.
std::string AnsiStringDataToUtf16(std::string_view ansi) {
  std::string out;
  for (char c : ansi) {
    std::string utf8 = AnsiToUtf8(std::string_view(&c, 1));
    out += c == '\0' ? std::string(2, '\0') : Utf8ToUtf16le(utf8);
  }
  return out;
}

std::string Utf16StringDataToAnsi(std::string_view utf16) {
  // Each zero unit becomes one NUL; each run of other units up to the next zero unit is converted
  // in one piece. A trailing odd byte is dropped. For example, 41 00 42 00 00 00 gives "AB\0".
  std::string out;
  for (std::size_t i = 0; i + 1 < utf16.size(); i += 2) {
    std::string_view unit = utf16.substr(i, 2);
    if (unit[0] == 0 && unit[1] == 0) {
      out += '\0';
      continue;
    }
    std::size_t end = i;
    while (end + 1 < utf16.size() && !(utf16[end] == 0 && utf16[end + 1] == 0)) end += 2;
    out += Utf8ToAnsi(Utf16leToUtf8(utf16.substr(i, end - i)));
    // With the loop's += 2, the next unit read is the zero unit at `end`, or the loop ends.
    i = end - 2;
  }
  return out;
}

// CanonicalKeyPath without the bounds.
std::optional<std::string> UnboundedKeyPath(std::string_view fullPath) {
  while (!fullPath.empty() && fullPath.back() == '\\') fullPath.remove_suffix(1);
  // Trailing backslashes were removed first, so "hkcu\Software\" gives
  // "HKEY_CURRENT_USER\Software" and a bare "HKLM" gives "HKEY_LOCAL_MACHINE". An empty component
  // inside the path is refused.
  std::size_t slash = fullPath.find('\\');
  auto root = ParseRegistryRoot(fullPath.substr(0, slash));
  if (!root) return std::nullopt;
  std::string path = RegistryRootName(*root);
  if (slash == std::string_view::npos) return path;
  std::string_view rest = fullPath.substr(slash + 1);
  if (rest.empty() || rest.find("\\\\") != std::string_view::npos) return std::nullopt;
  return path + "\\" + std::string(rest);
}

// Applies one file to the caller's table and diagnostics, which it holds by reference.
// currentKey_, inSkippedKey_ and parentBudget_ carry from one line to the next.
class Parser {
 public:
  Parser(RegistryKeyMap& keys, std::vector<RegistryDiagnostic>& diagnostics, const std::string& fileName)
      : keys_(keys), diagnostics_(diagnostics), fileName_(fileName) {}

  RegFileFormat Parse(std::string_view bytes) {
    RegFileFormat format;
    std::string text = DecodeTextFile(bytes, &format.encoding);
    // For example, a text of 1,000 characters allows 2 * 1000 + 1048576 = 1050576 bytes of parent
    // cost for the whole file.
    parentBudget_ = kRegistryParentBudgetFactor * text.size() + kRegistryParentBudgetBase;
    bool headerSeen = false;
    std::size_t pos = 0;
    int lineNumber = 0;
    while (pos < text.size()) {
      // Gather one logical line: a line ending in a backslash continues on the next.
      int firstLine = lineNumber + 1;
      std::string logical;
      while (pos < text.size()) {
        std::size_t end = text.find('\n', pos);
        if (end == std::string::npos) end = text.size();
        std::string_view physical = TrimLine(std::string_view(text).substr(pos, end - pos));
        pos = end + 1;
        ++lineNumber;
        // A comment or key line ending in a backslash is not continued, so only value data such as
        // "hex:01,02,\" joins with its next line. Diagnostics give the first physical line.
        bool continues =
            !physical.empty() && physical.back() == '\\' && physical.front() != ';' && physical.front() != '[';
        if (continues) physical.remove_suffix(1);
        logical += physical;
        if (!continues) break;
      }
      std::string_view line = TrimLine(logical);
      if (line.empty() || line.front() == ';') continue;
      if (!headerSeen) {
        headerSeen = true;
        if (line == kHeader5) continue;
        if (line == kHeader4) {
          format.version5 = false;
          continue;
        }
        Report(0, "the file does not begin with \"" + std::string(kHeader5) + "\" or \"" + std::string(kHeader4) +
                      "\"; its lines are read anyway");
      }
      ParseLine(line, firstLine, format);
    }
    return format;
  }

 private:
  void Report(int line, std::string message) { diagnostics_.push_back({fileName_, line, std::move(message)}); }

  void Skip(int line, std::string_view text, std::string_view why) {
    Report(line, "line skipped (" + std::string(why) + "): " + std::string(text));
  }

  void ParseLine(std::string_view line, int lineNumber, const RegFileFormat& format) {
    if (line.front() == '[') {
      ParseKeyLine(line, lineNumber);
    } else if (line.front() == '"' || line.front() == '@') {
      ParseValueLine(line, lineNumber, format);
    } else {
      Skip(lineNumber, line, "not a key, a value or a comment");
    }
  }

  void ParseKeyLine(std::string_view line, int lineNumber) {
    // Cleared before any check, so values below a refused key line are dropped quietly, reported
    // once at the key line.
    currentKey_.reset();
    inSkippedKey_ = true;
    // The last ']' closes the name, and nothing but blanks may follow it.
    std::size_t close = line.rfind(']');
    if (close == std::string_view::npos || !TrimLine(line.substr(close + 1)).empty()) {
      Skip(lineNumber, line, "a key name must be enclosed in [ ]");
      return;
    }
    std::string_view name = line.substr(1, close - 1);
    bool deletion = !name.empty() && name.front() == '-';
    if (deletion) name.remove_prefix(1);
    auto path = UnboundedKeyPath(name);
    if (!path) {
      Skip(lineNumber, line, "unknown root key or empty key name; its values are ignored");
      return;
    }
    if (!KeyPathWithinBounds(*path)) {
      std::string head = path->substr(0, 200);
      Report(lineNumber, "line skipped (the key path is longer than " + std::to_string(kMaxRegistryKeyPathLength) +
                             " bytes or deeper than " + std::to_string(kMaxRegistryKeyDepth) +
                             " levels; its values are ignored): [" + head + "...]");
      return;
    }
    // After "[-key]", currentKey_ stays empty with inSkippedKey_ false, so the values that follow
    // are reported as outside any key.
    if (deletion) {
      inSkippedKey_ = false;
      EraseKeyTree(keys_, *path);
      return;
    }
    // Parents a file does not list are made too; their cost is kept within a budget
    // proportional to the file, so that deep paths of new names cannot take memory in the
    // square of their depth.
    const std::size_t parentCost = MissingParentCost(keys_, *path);
    if (parentCost > parentBudget_) {
      Report(lineNumber,
             "line skipped (the parent keys it adds would take more memory than a file of this size "
             "may; its values are ignored): [" +
                 path->substr(0, 200) + "...]");
      return;
    }
    // The cost is charged only when the key line is accepted.
    parentBudget_ -= parentCost;
    EnsureKey(keys_, *path);
    currentKey_ = *path;
    inSkippedKey_ = false;
  }

  void ParseValueLine(std::string_view line, int lineNumber, const RegFileFormat& format) {
    if (!currentKey_) {
      // The same holds after a "[-key]" line, since inSkippedKey_ is false there.
      if (inSkippedKey_) return;  // below a skipped key line, reported there
      Skip(lineNumber, line, "a value outside of any key");
      return;
    }
    std::size_t pos = 0;
    std::string name;
    if (line.front() == '@') {
      pos = 1;
    } else {
      auto quoted = ParseQuoted(line, pos);
      if (!quoted) {
        Skip(lineNumber, line, "the value name has no closing quote");
        return;
      }
      name = *quoted;
    }
    std::string_view rest = TrimLine(line.substr(pos));
    if (rest.empty() || rest.front() != '=') {
      Skip(lineNumber, line, "'=' expected after the value name");
      return;
    }
    rest = TrimLine(rest.substr(1));
    // currentKey_ is set only after EnsureKey, and every key line resets it, so the folded path is
    // in the table.
    RegistryKeyData& key = keys_.at(FoldCase(*currentKey_));
    // "name"=- removes the value, and a missing value is no error.
    if (rest == "-") {
      EraseValue(key, name);
      return;
    }
    std::string why;
    if (auto value = ParseData(rest, format, why)) {
      SetValue(key, name, std::move(*value));
    } else {
      Skip(lineNumber, line, why);
    }
  }

  std::optional<RegistryValue> ParseData(std::string_view data, const RegFileFormat& format, std::string& why) {
    if (!data.empty() && data.front() == '"') {
      std::size_t pos = 0;
      auto text = ParseQuoted(data, pos);
      if (!text || !TrimLine(data.substr(pos)).empty()) {
        why = "a string value must be one quoted text";
        return std::nullopt;
      }
      return RegistryValue::FromString(*text);
    }
    if (data.rfind("dword:", 0) == 0) {
      // At most 8 digits, so the cast to 32 bits keeps every bit: "dword:0000001f" gives 31.
      auto number = ParseHexNumber(TrimLine(data.substr(6)), 8);
      if (!number) {
        why = "dword: needs 1 to 8 hexadecimal digits";
        return std::nullopt;
      }
      return RegistryValue::FromDWord(static_cast<std::uint32_t>(*number));
    }
    std::uint32_t type = REG_BINARY;
    std::string_view bytesText;
    if (data.rfind("hex:", 0) == 0) {
      bytesText = data.substr(4);
    } else if (data.rfind("hex(", 0) == 0) {
      // For example, in "hex(7):41,00", close is 5, so the type text is "7".
      std::size_t close = data.find("):");
      auto number = close == std::string_view::npos ? std::nullopt : ParseHexNumber(data.substr(4, close - 4), 8);
      if (!number) {
        why = "hex(type): expected";
        return std::nullopt;
      }
      type = static_cast<std::uint32_t>(*number);
      bytesText = data.substr(close + 2);
    } else {
      why = "unknown value data";
      return std::nullopt;
    }
    auto bytes = ParseHexBytes(bytesText);
    if (!bytes) {
      why = "hex data must be bytes of two hexadecimal digits separated by commas";
      return std::nullopt;
    }
    // REGEDIT4 files store REG_EXPAND_SZ and REG_MULTI_SZ data in ANSI; in memory it is UTF-16.
    // REG_SZ hex data is taken as it stands.
    if (!format.version5 && IsStringType(type) && type != REG_SZ) *bytes = AnsiStringDataToUtf16(*bytes);
    return RegistryValue::FromBinary(*bytes, type);
  }

  RegistryKeyMap& keys_;
  std::vector<RegistryDiagnostic>& diagnostics_;
  const std::string& fileName_;
  // The canonical path of the key that value lines change; empty before any key line and after a
  // refused or deleting one.
  std::optional<std::string> currentKey_;
  // True after a key line that failed its checks, so its values are not reported again.
  bool inSkippedKey_ = false;
  // What is left of the parent cost this file may still add.
  std::size_t parentBudget_ = 0;
};

// Escapes exactly the two characters ParseQuoted unescapes, so a name or text read back is the
// same.
std::string EscapeQuoted(std::string_view s) {
  std::string out = "\"";
  for (char c : s) {
    if (c == '\\' || c == '"') out += '\\';
    out += c;
  }
  return out + "\"";
}

// A REG_SZ whose data is one NUL-terminated text can be written as "text".
bool IsPlainString(const RegistryValue& value) {
  const std::string& d = value.data;
  if (value.type != REG_SZ || d.size() < 2 || d.size() % 2 != 0) return false;
  for (std::size_t i = 0; i + 2 < d.size(); i += 2)
    if (d[i] == 0 && d[i + 1] == 0) return false;
  return d[d.size() - 2] == 0 && d[d.size() - 1] == 0;
}

std::string FormatHex(std::string prefix, std::string_view bytes) {
  std::string out = std::move(prefix);
  std::size_t lineLength = out.size();
  char buffer[4];
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    std::snprintf(buffer, sizeof buffer, "%02x", static_cast<unsigned char>(bytes[i]));
    out += buffer;
    lineLength += 2;
    if (i + 1 < bytes.size()) {
      out += ',';
      ++lineLength;
      // The line is wrapped only after a comma. The new line starts with two spaces, counted as 2,
      // and the reader joins it through the trailing backslash.
      if (lineLength > 76) {  // wrapped like the registry editor's export
        out += "\\\r\n  ";
        lineLength = 2;
      }
    }
  }
  return out;
}

std::string FormatValue(const std::string& name, const RegistryValue& value, bool version5) {
  std::string line = name.empty() ? "@=" : EscapeQuoted(name) + "=";
  if (IsPlainString(value)) return line + EscapeQuoted(*value.AsString());
  // dword: only for exactly 4 bytes; any other REG_DWORD data is written as hex(4).
  if (value.type == REG_DWORD && value.data.size() == 4) {
    char buffer[16];
    // For example, 31 is written as dword:0000001f, as ParseData reads it back.
    std::snprintf(buffer, sizeof buffer, "dword:%08x", *value.AsDWord());
    return line + buffer;
  }
  std::string data = value.data;
  // As the reader: hex(1) data stays UTF-16 in either format.
  if (!version5 && IsStringType(value.type) && value.type != REG_SZ) data = Utf16StringDataToAnsi(data);
  if (value.type == REG_BINARY) return FormatHex(line + "hex:", data);
  char type[24];
  // The type is written in hex: 7 gives hex(7):, and 16 gives hex(10):.
  std::snprintf(type, sizeof type, "hex(%x):", value.type);
  return FormatHex(line + type, data);
}

}  // namespace

std::optional<RegistryRoot> ParseRegistryRoot(std::string_view name) {
  for (const RootName& r : kRoots)
    if (EqualsNoCase(name, r.name) || EqualsNoCase(name, r.alias)) return r.root;
  return std::nullopt;
}

const char* RegistryRootName(RegistryRoot root) {
  for (const RootName& r : kRoots)
    if (r.root == root) return r.name;
  // "" for a root that is not in kRoots.
  return "";
}

bool KeyPathWithinBounds(std::string_view path) {
  if (path.size() > kMaxRegistryKeyPathLength) return false;
  // The root is not counted: "HKEY_USERS\a\b" has depth 2.
  auto separators = static_cast<std::size_t>(std::count(path.begin(), path.end(), '\\'));
  return separators <= kMaxRegistryKeyDepth;
}

std::optional<std::string> CanonicalKeyPath(std::string_view fullPath) {
  auto path = UnboundedKeyPath(fullPath);
  if (!path || !KeyPathWithinBounds(*path)) return std::nullopt;
  return path;
}

namespace {

// The ends of the parents of a key path: the positions of its backslashes. Folding keeps
// every backslash (it changes characters one by one, and a backslash is never part of a
// longer UTF-8 character), so the same positions found in the folded path end the
// folded parents.
std::vector<std::size_t> Separators(std::string_view path) {
  // For example, "HKCU\A\B" gives {4, 6}: the parents "HKCU" and "HKCU\A" end there.
  std::vector<std::size_t> ends;
  for (std::size_t slash = path.find('\\'); slash != std::string_view::npos; slash = path.find('\\', slash + 1))
    ends.push_back(slash);
  return ends;
}

// How many of the parents (outermost first) exist: every parent of a key is a key, so
// they are the first ones, and the search goes from the deepest parent outwards.
std::size_t ExistingParents(const RegistryKeyMap& keys, const std::string& folded,
                            const std::vector<std::size_t>& foldedEnds) {
  // Example: for HKEY_CURRENT_USER\A\B\C, when the root and \A exist but \A\B does not, the count
  // drops from 3 to 2.
  std::size_t count = foldedEnds.size();
  while (count > 0 && keys.find(folded.substr(0, foldedEnds[count - 1])) == keys.end()) --count;
  return count;
}

}  // namespace

// Each missing parent costs kRegistryKeyCost plus the length of its spelled and folded path; the
// key itself is not counted. For HKEY_CURRENT_USER\A\B with no parents present, the cost is
// (256+17+17) + (256+19+19) = 584 when folding keeps lengths.
std::size_t MissingParentCost(const RegistryKeyMap& keys, const std::string& path) {
  const std::string folded = FoldCase(path);
  if (keys.find(folded) != keys.end()) return 0;
  const std::vector<std::size_t> ends = Separators(path);
  const std::vector<std::size_t> foldedEnds = Separators(folded);
  std::size_t cost = 0;
  for (std::size_t i = ExistingParents(keys, folded, foldedEnds); i < ends.size(); ++i)
    cost += kRegistryKeyCost + ends[i] + foldedEnds[i];
  return cost;
}

RegistryKeyData& EnsureKey(RegistryKeyMap& keys, const std::string& path) {
  const std::string folded = FoldCase(path);
  if (auto it = keys.find(folded); it != keys.end()) return it->second;
  // Folded once: a deep path is not folded again for each of its parents.
  const std::vector<std::size_t> ends = Separators(path);
  const std::vector<std::size_t> foldedEnds = Separators(folded);
  // Parents are added only when both paths have the same backslash positions. Each parent keeps
  // its own spelling from this path, and try_emplace leaves an existing entry as it was.
  if (ends.size() == foldedEnds.size()) {
    for (std::size_t i = ExistingParents(keys, folded, foldedEnds); i < ends.size(); ++i)
      keys.try_emplace(folded.substr(0, foldedEnds[i]), RegistryKeyData{path.substr(0, ends[i]), {}});
  }
  // The reference is into a std::map node, so later inserts do not move it.
  return keys.try_emplace(folded, RegistryKeyData{path, {}}).first->second;
}

bool EraseKeyTree(RegistryKeyMap& keys, const std::string& path) {
  std::string folded = FoldCase(path);
  bool found = keys.erase(folded) > 0;
  // The trailing backslash keeps "a\bc" when "a\b" is erased. Every descendant of "a\b" starts
  // with "a\b\" and so lies in one run from lower_bound.
  std::string below = folded + "\\";
  auto it = keys.lower_bound(below);
  while (it != keys.end() && it->first.compare(0, below.size(), below) == 0) {
    it = keys.erase(it);
    found = true;
  }
  return found;
}

// The pointer refers into `values`; a SetValue that adds a name or any EraseValue can leave it
// dangling.
const RegistryValue* FindValue(const RegistryKeyData& key, std::string_view name) {
  auto it = key.valueIndex.find(FoldCase(name));
  return it == key.valueIndex.end() ? nullptr : &key.values[it->second].second;
}

void SetValue(RegistryKeyData& key, std::string_view name, RegistryValue value) {
  // A new name goes at the end with index values.size(). An existing one keeps its position and
  // its first spelling.
  auto [it, added] = key.valueIndex.try_emplace(FoldCase(name), key.values.size());
  if (!added) {
    key.values[it->second].second = std::move(value);
    return;
  }
  key.values.emplace_back(std::string(name), std::move(value));
}

bool EraseValue(RegistryKeyData& key, std::string_view name) {
  auto it = key.valueIndex.find(FoldCase(name));
  if (it == key.valueIndex.end()) return false;
  std::size_t position = it->second;
  key.valueIndex.erase(it);
  key.values.erase(key.values.begin() + static_cast<std::ptrdiff_t>(position));
  // Positions after the removed one move down by one. For example, erasing position 1 of three
  // values gives the third value position 1.
  for (auto& entry : key.valueIndex)
    if (entry.second > position) --entry.second;
  return true;
}

RegFileFormat ParseRegFile(std::string_view bytes, RegistryKeyMap& keys, std::vector<RegistryDiagnostic>& diagnostics,
                           const std::string& fileName) {
  // The temporary Parser ends with this call, before the table, diagnostics and name it refers to.
  return Parser(keys, diagnostics, fileName).Parse(bytes);
}

std::string FormatRegFile(const RegistryKeyMap& keys, const RegFileFormat& format) {
  std::string text(format.version5 ? kHeader5 : kHeader4);
  text += "\r\n";
  for (const auto& [folded, key] : keys) {
    bool isRoot = key.path.find('\\') == std::string::npos;
    // Root keys without values are left out, while any other key is written even when it is empty.
    // Lines end in CRLF.
    if (isRoot && key.values.empty()) continue;
    text += "\r\n[" + key.path + "]\r\n";
    for (const auto& [name, value] : key.values) text += FormatValue(name, value, format.version5) + "\r\n";
  }
  TextFileEncoding encoding = format.encoding;
  // Only ANSI is switched, and only when some text cannot be written in it.
  if (encoding == TextFileEncoding::Ansi && !IsAnsiRepresentable(text)) encoding = TextFileEncoding::Utf8;
  return EncodeTextFile(text, encoding);
}

}  // namespace qd::os
