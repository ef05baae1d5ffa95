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
      if (!closed) throw std::invalid_argument("unterminated quoted value in connection string");
      size_t next = text.find(';', i);
      i = next == std::string::npos ? n : next + 1;
    } else {
      size_t next = text.find(';', i);
      value = std::string(Trim(text.substr(i, next == std::string::npos ? std::string::npos : next - i)));
      i = next == std::string::npos ? n : next + 1;
    }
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
    bool brace = v.find_first_of(";{}") != std::string::npos ||
                 (!v.empty() && (std::isspace(static_cast<unsigned char>(v.front())) ||
                                 std::isspace(static_cast<unsigned char>(v.back()))));
    if (brace) {
      out += '{';
      for (char c : v) {
        out += c;
        if (c == '}') out += '}';
      }
      out += '}';
    } else {
      out += v;
    }
    out += ';';
  }
  return out;
}

}  // namespace qd::ado
