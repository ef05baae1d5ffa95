/*
 * Parses key=value pairs separated by ';' into an ordered list whose keys compare without case,
 * and writes them back in ODBC form with quoteOdbcValue. A repeated key keeps its first position
 * and takes the last value. The quoting helpers enclose a value only when it holds separators,
 * braces, quotes, a NUL or outer blanks. The driver-keyword checks look for ODBC driver keywords,
 * given either as keys or after a ';' inside a value.
 */
#include "platform/ado/connection_string.h"

#include <cctype>
#include <stdexcept>

#include "base/text.h"
#include "base/text_compare.h"

namespace qd::ado {

ConnectionString ConnectionString::parse(const std::string& text) {
  ConnectionString cs;
  size_t i = 0;
  const size_t n = text.size();
  while (i < n) {
    size_t eq = text.find('=', i);
    size_t semi = text.find(';', i);
    // A ';' before the next '=' ends a piece without a value, so 'a;b=1' skips 'a' and reads b.
    if (eq == std::string::npos || (semi != std::string::npos && semi < eq)) {
      // A piece without '=' (empty or stray text) carries nothing.
      if (semi == std::string::npos) break;
      i = semi + 1;
      continue;
    }
    std::string key(Trim(text.substr(i, eq - i)));
    i = eq + 1;
    while (i < n && (text[i] == ' ' || text[i] == '\t')) ++i;
    std::string value;
    // A value opened by '{', '"' or an apostrophe runs to its unmatched closer, so {a}}b} reads as
    // a}b; text after the closer up to the next ';' is dropped.
    if (i < n && (text[i] == '{' || text[i] == '"' || text[i] == '\'')) {
      const char close = text[i] == '{' ? '}' : text[i];
      ++i;
      bool closed = false;
      while (i < n) {
        if (text[i] == close) {
          // A doubled closing character stands for itself.
          if (i + 1 < n && text[i + 1] == close) {
            value += close;
            i += 2;
            continue;
          }
          ++i;
          closed = true;
          break;
        }
        value += text[i++];
      }
      // The invalid_argument thrown here is caught by Open and by Provider.
      if (!closed) throw std::invalid_argument("unterminated quoted value in connection string");
      size_t next = text.find(';', i);
      i = next == std::string::npos ? n : next + 1;
    } else {
      size_t next = text.find(';', i);
      value = std::string(Trim(text.substr(i, next == std::string::npos ? std::string::npos : next - i)));
      i = next == std::string::npos ? n : next + 1;
    }
    // An empty key, as in '=x', is ignored.
    if (!key.empty()) cs.set(key, value);
  }
  return cs;
}

std::optional<std::string> ConnectionString::get(const std::string& key) const {
  for (const auto& [k, v] : entries_)
    if (EqualsNoCase(k, key)) return v;
  return std::nullopt;
}

std::string ConnectionString::getOr(const std::string& key, const std::string& fallback) const {
  auto v = get(key);
  return v ? *v : fallback;
}

// Keys stay unique without case, so remove needs to erase only the first match.
void ConnectionString::set(const std::string& key, const std::string& value) {
  for (auto& [k, v] : entries_) {
    if (EqualsNoCase(k, key)) {
      v = value;
      return;
    }
  }
  entries_.emplace_back(key, value);
}

void ConnectionString::remove(const std::string& key) {
  for (auto it = entries_.begin(); it != entries_.end(); ++it) {
    if (EqualsNoCase(it->first, key)) {
      entries_.erase(it);
      return;
    }
  }
}

std::string ConnectionString::toOdbc() const {
  std::string out;
  for (const auto& [k, v] : entries_) {
    out += k;
    out += '=';
    out += quoteOdbcValue(v);
    out += ';';
  }
  return out;
}

namespace {

bool HasOuterBlank(const std::string& v) {
  // Outer blanks need quoting because parse trims an unquoted value.
  return !v.empty() &&
         (std::isspace(static_cast<unsigned char>(v.front())) || std::isspace(static_cast<unsigned char>(v.back())));
}

std::string Enclosed(const std::string& value, char open, char close) {
  // A NUL cannot be written inside a value, so it throws; each closing character is doubled to
  // match how parse reads it back.
  if (value.find('\0') != std::string::npos)
    throw std::invalid_argument("a connection string value cannot hold a NUL character");
  std::string out(1, open);
  for (char c : value) {
    out += c;
    if (c == close) out += close;
  }
  out += close;
  return out;
}

}  // namespace

std::string quoteOleDbValue(const std::string& value) {
  // The search set is built with an explicit length so it includes the NUL character, which then
  // reaches Enclosed and throws.
  if (value.find_first_of(std::string(";{}\"'\0", 6)) == std::string::npos && !HasOuterBlank(value)) return value;
  return Enclosed(value, '"', '"');
}

std::string quoteOdbcValue(const std::string& value) {
  // A leading quote would open a quoted value when read back.
  const bool leadingQuote = !value.empty() && (value.front() == '"' || value.front() == '\'');
  // Braces enclose the value, so a '}' inside is doubled: a}b becomes {a}}b}.
  if (value.find_first_of(std::string(";{}\0", 4)) == std::string::npos && !HasOuterBlank(value) && !leadingQuote)
    return value;
  return Enclosed(value, '{', '}');
}

bool isDriverKeyword(std::string_view key) {
  static constexpr std::string_view kKeywords[] = {"Driver",    "DSN",        "FileDSN",        "SaveFile",
                                                   "Setup",     "Driver64",   "Setup64",        "LoadExt",
                                                   "TraceFile", "TraceDll",   "TranslationDLL", "TranslationName",
                                                   "DMEnvAttr", "DMConnAttr", "DMStmtAttr",     "TranslationOption"};
  // Keys are trimmed and compared without case against the fixed list.
  const std::string_view trimmed = Trim(key);
  for (std::string_view k : kKeywords)
    if (EqualsNoCase(trimmed, k)) return true;
  return false;
}

bool hidesDriverKeyword(std::string_view value) {
  // Only pieces after a ';' are checked: 'Driver=y' alone returns false, while 'x;{Driver=y'
  // returns true once the leading brace is stripped.
  size_t semi = value.find(';');
  while (semi != std::string_view::npos) {
    const size_t next = value.find(';', semi + 1);
    std::string_view piece = value.substr(semi + 1, next == std::string_view::npos ? next : next - semi - 1);
    const size_t eq = piece.find('=');
    if (eq != std::string_view::npos) {
      std::string_view key = Trim(piece.substr(0, eq));
      while (!key.empty() && (key.front() == '{' || key.front() == '"' || key.front() == '\'')) key.remove_prefix(1);
      if (isDriverKeyword(key)) return true;
    }
    semi = next;
  }
  return false;
}

}  // namespace qd::ado
