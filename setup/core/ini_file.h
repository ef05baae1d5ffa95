#pragma once
// Ini files of the setup: the package's "setup.ini" and the product's "brinmor.ini".
// Reads follow the platform's private-profile rules (names without case, an empty
// default, values cut at 4,095 characters); a write creates the file.

#include <memory>
#include <string>

namespace qd {

class CQdFileSystem;

class IniFile {
 public:
  static constexpr const char* kClassName = "IniFile";

  IniFile();
  ~IniFile();
  IniFile(const IniFile&) = delete;
  IniFile& operator=(const IniFile&) = delete;

  void Init(const std::string& strPath);
  const std::string& Path() const noexcept { return path_; }

  // The value, or "" when the key or the file is missing (a missing file is logged
  // on every read).
  std::string GetValue(const std::string& strSection, const std::string& strKey);
  // Writes the value; false (logged) when the platform refuses.
  bool SetValue(const std::string& strSection, const std::string& strKey, const std::string& strValue);

 private:
  std::string path_;
  std::unique_ptr<CQdFileSystem> fs_;
};

class TalvoSysInfo {
 public:
  std::string IniFileName() const { return "brinmor.ini"; }
};

// The product's own ini file in the server folder, bound when created.
class TalvoIniFile {
 public:
  TalvoIniFile();
  std::string GetValue(const std::string& strSection, const std::string& strKey) {
    return ini_.GetValue(strSection, strKey);
  }
  bool SetValue(const std::string& strSection, const std::string& strKey, const std::string& strValue) {
    return ini_.SetValue(strSection, strKey, strValue);
  }
  const std::string& Path() const noexcept { return ini_.Path(); }

 private:
  IniFile ini_;
};

}  // namespace qd
