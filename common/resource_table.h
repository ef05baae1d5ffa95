#pragma once
// The localized texts of the common library.
//
// IQdResources is what the library asks for a text: Initialize once with a
// culture, then GetString per identifier; failures raise. CQdResourceTable is
// the system's own provider:
//   - the en-US texts are built in;
//   - another culture's texts come from "<program folder>\resources\<culture>.txt"
//     (for de-DE: de-DE.txt, and when that file is missing, de.txt);
//   - an identifier the culture's file lacks falls back to the en-US text, and
//     an identifier en-US lacks too raises error 1814 (resource name not found).
// Culture file format: UTF-8 (a byte-order mark is allowed), one entry per line
// "IDENTIFIER=text"; blanks around the identifier and after "=" are ignored, the
// rest of the line is the text; "\n", "\r", "\t" and "\\" in the text stand for LF, CR, TAB and a
// backslash; empty lines, lines starting with "#" or ";", and lines without "="
// are skipped; the first entry of an identifier counts. Identifiers match exactly.
// A culture name other than letters, digits, "-" and "_" loads no file.

#include <map>
#include <string>
#include <string_view>

namespace qd {

class IQdResources {
 public:
  virtual ~IQdResources() = default;
  virtual void Initialize(const std::string& culture) = 0;
  virtual std::string GetString(const std::string& Name) = 0;
};

class CQdResourceTable : public IQdResources {
 public:
  void Initialize(const std::string& culture) override;
  std::string GetString(const std::string& Name) override;

  // The built-in en-US text of an identifier, or null.
  static const char* BuiltInText(std::string_view identifier) noexcept;
  // Entries of a culture file's text.
  static std::map<std::string, std::string, std::less<>> ParseCultureFile(std::string_view text);

 private:
  std::map<std::string, std::string, std::less<>> culture_;
};

}  // namespace qd
