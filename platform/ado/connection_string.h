// Parsing of OLE DB / ODBC style connection strings: "Key=Value;Key2={a;b};Key3='x'".
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace qd::ado {

class ConnectionString {
 public:
  ConnectionString() = default;
  // Throws std::invalid_argument on an unterminated quote or brace.
  static ConnectionString parse(const std::string& text);

  // Keys compare without regard to case; blanks around keys and values are trimmed.
  std::optional<std::string> get(const std::string& key) const;
  std::string getOr(const std::string& key, const std::string& fallback) const;
  bool has(const std::string& key) const { return get(key).has_value(); }
  void set(const std::string& key, const std::string& value);
  void remove(const std::string& key);

  const std::vector<std::pair<std::string, std::string>>& entries() const { return entries_; }

  // ODBC form: every value that holds ';', '{', '}' or surrounding blanks goes in braces.
  std::string toOdbc() const;

 private:
  std::vector<std::pair<std::string, std::string>> entries_;
};

}  // namespace qd::ado
