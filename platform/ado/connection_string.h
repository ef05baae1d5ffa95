// Parsing of OLE DB / ODBC style connection strings: "Key=Value;Key2={a;b};Key3='x'".
#pragma once

#include <optional>
#include <string>
#include <string_view>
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
  // Throws std::invalid_argument for a value no quoting can carry (see quoteOdbcValue).
  std::string toOdbc() const;

 private:
  std::vector<std::pair<std::string, std::string>> entries_;
};

// A value from data (a server, database or user name) for a string of the one or the other
// form: as it is when the parser would read it back unchanged, else quoted the form's way,
// OLE DB as "..." with '"' doubled, ODBC as {...} with '}' doubled. A value holding a NUL
// character cannot be carried by either and throws std::invalid_argument.
std::string quoteOleDbValue(const std::string& value);
std::string quoteOdbcValue(const std::string& value);

// The keywords that choose code or files a connection loads or writes (Driver, DSN, FileDSN,
// SaveFile, the driver manager's and drivers' library and trace keywords). Only a program's
// own settings may give them, never a string composed from data.
bool isDriverKeyword(std::string_view key);
// True when a value holds, after a ';', a piece that a driver reading the string without
// regard to quotes would take for one of those keywords ("x;Driver=/tmp/a.so").
bool hidesDriverKeyword(std::string_view value);

}  // namespace qd::ado
