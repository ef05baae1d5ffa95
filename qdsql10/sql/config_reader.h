#pragma once
// CQdConfigReader: texts that shape the generated SQL, overridable per
// installation by the XML file "QdSQL10.qd.config" beside the library:
//
//   <configuration><appSettings>
//     <add key="411" value="dd.mm.yyyy"/>
//   </appSettings></configuration>
//
// A lookup gives the file's value, else the library's string table (numeric
// identifiers), else the common resource strings. One reader per thread.

#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>

#include "platform/automation/variant.h"

namespace qd {

class CQdConfigReader {
 public:
  // A larger file, or one that is not a regular file, is not read (logged as not loaded).
  static constexpr std::uintmax_t kMaxConfigFileBytes = 1 << 20;

  explicit CQdConfigReader(std::string strConfigFile);

  // The text for an identifier (see above). Reads the file first when it has not
  // been read successfully yet. A failure is logged and gives "".
  std::string LoadConfigResString(const std::string& strID);
  // The value stored under the key, or Empty (key absent or no file read).
  // lngType and varDefault are accepted and not used.
  Variant GetValue(const std::string& strKey, int32_t lngType = 0, const Variant& varDefault = Variant::Missing());
  // Reads the file into the settings; the result is always False.
  bool Load(const std::string& strXMLFile);

  bool HasSettings() const noexcept { return settings_.has_value(); }
  const std::string& ConfigFile() const noexcept { return file_; }

 private:
  using Settings = std::unordered_map<std::string, std::string>;
  std::optional<Settings> CreateDictionary(const std::string& path, const std::string& xpath);

  std::string file_;
  std::optional<Settings> settings_;
};

namespace basConfigReader {

// The path of the configuration file: the library's folder + "QdSQL10.qd.config".
std::string DefaultConfigFile();
// The thread's reader, created on first use.
CQdConfigReader& ConfigReader();
// ConfigReader().LoadConfigResString(strID).
std::string LoadConfigResString(const std::string& strID);
// Replaces the thread's reader by one for the given file (tests; an empty path
// goes back to the default file).
void ResetConfigReaderForTesting(const std::string& strConfigFile = {});

}  // namespace basConfigReader

}  // namespace qd
