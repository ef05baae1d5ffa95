#pragma once
// The installation's folders, found from the registry values the product's own
// installation wrote, and the path macros of the package settings.
//
// The registry is the machine prefix's, read as one view: keys live at their plain
// paths (HKLM\SOFTWARE\Halvorn\..., not below WOW6432Node).

#include <memory>
#include <string>

namespace qd {

class CQdFileSystem;

class CQdSpecialFolder {
 public:
  static constexpr const char* kClassName = "CQdSpecialFolder";

  CQdSpecialFolder();
  ~CQdSpecialFolder();
  CQdSpecialFolder(const CQdSpecialFolder&) = delete;
  CQdSpecialFolder& operator=(const CQdSpecialFolder&) = delete;

  std::string GetServerLocation();
  std::string GetToolsLocation();
  std::string GetCommonFilesFolder();
  std::string GetHalvornCommonFolder();
  std::string GetWinSysFolder();
  std::string GetNetFrameworkPath();
  std::string GetDefaultRazeruzIreFolder(const std::string& strLocation);
  std::string GetCustomizedFilesFolder(const std::string& strLocation);
  std::string GetSPTemplatesFolder(const std::string& strLocation);
  // Replaces "<QdCommon>", "<Server>", "<Tools>" and "<Running Process>", in this
  // order and with case.
  std::string ResolveMacrosInPaths(const std::string& strPaths);

  // The folder of the running program (the package folder), without a trailing backslash.
  static std::string RunningProcessFolder();
  // Whether a location can be a folder of the installation: a full path (a drive, a share
  // or a host path). "0" (a missing registry value) or any relative path names none.
  static bool IsFullPath(const std::string& strLocation);

 private:
  std::string Join(std::string first, std::string second);

  std::unique_ptr<CQdFileSystem> fs_;
  std::string netFrameworkPath_;
  std::string winSysFolder_;
};

}  // namespace qd
