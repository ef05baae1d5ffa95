/*
 * Reads and writes keys of one ini file bound by path, and binds the product's ini file in the
 * server location. Reads check the file first and log and return "" when it is missing or
 * unreadable. Writes go straight to the platform.
 */
#include "setup/core/ini_file.h"

#include "common/registry_access.h"
#include "common/report.h"
#include "fs/file_access.h"
#include "fs/file_system.h"
#include "platform/os/profile.h"
#include "setup/core/special_folder.h"

namespace qd {

IniFile::IniFile() : fs_(std::make_unique<CQdFileSystem>()) {}
IniFile::~IniFile() = default;

void IniFile::Init(const std::string& strPath) { path_ = strPath; }

std::string IniFile::GetValue(const std::string& strSection, const std::string& strKey) {
  Report r(kClassName, "GetValue");
  r.Form(Report::LineForm::Comma);
  return GuardOr(r, std::string(), [&] {
    r.At(1);
    if (!fs_->CheckFileExists(path_, true)) {
      r.Log(std::string(kClassName) + ".GetValue, Ini file was not found:" + path_);
      return std::string();
    }
    r.At(2);
    // Any non-empty problem text from the platform stops the read, so the caller cannot tell it
    // apart from a missing key.
    if (const std::string problem = os::ProfileFileProblem(path_); !problem.empty()) {
      r.Log(std::string(kClassName) + ".GetValue, Ini file not read: " + problem);
      return std::string();
    }
    return basCQdRegistry::ReadIniString(path_, strSection, strKey);
  });
}

bool IniFile::SetValue(const std::string& strSection, const std::string& strKey, const std::string& strValue) {
  Report r(kClassName, "SetValue");
  r.Form(Report::LineForm::Comma);
  return GuardOr(r, false, [&] {
    r.At(1);
    // A non-zero platform code is raised as a file error, which GuardOr turns into a logged false.
    if (std::uint32_t code = os::WritePrivateProfileString(strSection, strKey, strValue, path_))
      fileaccess::RaiseFileError(code);
    return true;
  });
}

TalvoIniFile::TalvoIniFile() {
  CQdSpecialFolder folders;
  CQdFileSystem fs;
  std::string server = folders.GetServerLocation();
  std::string name = TalvoSysInfo().IniFileName();
  // The path is fixed here at construction; a later change of the server location is not followed.
  ini_.Init(fs.ConcatenatePath(server, name));
}

}  // namespace qd
