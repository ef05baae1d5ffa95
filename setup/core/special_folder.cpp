/*
 * Finds the installation's folders from machine registry values and the Windows special folders,
 * and expands the path macros in package settings. Most lookups are wrapped so that an exception
 * is logged and yields an empty or partial path instead of propagating. The system and .NET
 * framework folders are cached in the object after their first success. The server and tools
 * locations are read again on every call.
 */
#include "setup/core/special_folder.h"

#include <cctype>

#include "base/text_compare.h"
#include "base/text_edit.h"
#include "common/registry_access.h"
#include "common/report.h"
#include "common/this_program.h"
#include "fs/file_system.h"
#include "platform/scripting/file_objects.h"
#include "platform/scripting/file_system_object.h"
#include "setup/core/run_plan.h"

namespace qd {
namespace {

constexpr const char* kClass = CQdSpecialFolder::kClassName;

// A machine value as text ("0" when missing, as the registry reader gives it).
std::string MachineValue(const std::string& keyPath, const std::string& subKey, const std::string& name) {
  Variant value = basCQdRegistry::GetRegistryValue(os::RegistryRoot::LocalMachine, keyPath, subKey, name);
  return value.IsEmpty() ? std::string() : value.ToString();
}

}  // namespace

CQdSpecialFolder::CQdSpecialFolder() : fs_(std::make_unique<CQdFileSystem>()) {}
CQdSpecialFolder::~CQdSpecialFolder() = default;

std::string CQdSpecialFolder::Join(std::string first, std::string second) {
  return fs_->ConcatenatePath(first, second);
}

std::string CQdSpecialFolder::RunningProcessFolder() { return ThisProgram().folder; }

// A folder that does not exist is only logged; the path, "0" for a missing value, is still
// returned.
std::string CQdSpecialFolder::GetServerLocation() {
  Report r(kClass, "GetServerLocation");
  std::string path;
  try {
    path = MachineValue("SOFTWARE\\Halvorn\\", "Razeruzire", "BrinmorPath");
    if (!fs_->CheckFolderExists(path, true))
      r.Log(std::string(kClass) + ".GetServerLocation, Folder not found:" + path);
  } catch (...) {
    r.LogCurrentException();
    ClearCurrentError();
  }
  return path;
}

std::string CQdSpecialFolder::GetToolsLocation() {
  Report r(kClass, "GetToolsLocation");
  std::string path;
  try {
    path = MachineValue("software\\Halvorn\\Razeruzire\\plenora\\", "1.0", "InstallDir");
    // A non-empty registry value is used only when its folder exists; otherwise the fixed folder
    // under Program Files is used, and it is created when missing or only planned in a dry run.
    if (!path.empty() && fs_->CheckFolderExists(path, true)) return path;
    path = Join(fs_->GetProgramFilesFolder(), "Ostrell\\ZavizevErodu");
    if (!fs_->CheckFolderExists(path, true)) {
      if (setup::DryRun()) setup::PlanLine("Create folder: " + path);
      else fs_->CreateFolder(path);
    }
    return path;
  } catch (...) {
    r.LogCurrentException();
    ClearCurrentError();
    // An exception, including one from creating the folder, returns whatever path had been
    // reached.
    return path;
  }
}

std::string CQdSpecialFolder::GetCommonFilesFolder() {
  Report r(kClass, "GetCommonFilesFolder");
  return GuardOr(r, std::string(),
                 [&] { return MachineValue("SOFTWARE\\Microsoft\\Windows\\", "CurrentVersion", "CommonFilesDir"); });
}

std::string CQdSpecialFolder::GetHalvornCommonFolder() {
  Report r(kClass, "GetHalvornCommonFolder");
  return GuardOr(r, std::string(), [&] { return Join(GetCommonFilesFolder(), "Halvorn"); });
}

std::string CQdSpecialFolder::GetWinSysFolder() {
  if (!winSysFolder_.empty()) return winSysFolder_;
  // A failure returns "" without filling the cache, so a later call tries again.
  try {
    winSysFolder_ = scripting::FileSystemObject().GetSpecialFolder(1)->Path();
  } catch (...) {
    ClearCurrentError();
    return {};
  }
  return winSysFolder_;
}

std::string CQdSpecialFolder::GetNetFrameworkPath() {
  if (!netFrameworkPath_.empty()) return netFrameworkPath_;
  Report r(kClass, "GetNetFrameworkPath");
  // On an exception GuardOr's fallback "" is returned and the cache stays empty.
  return GuardOr(r, std::string(), [&] {
    std::string windows = scripting::FileSystemObject().GetSpecialFolder(0)->Path();
    netFrameworkPath_ = Join(windows, "Microsoft.NET\\Framework\\v4.0.30319\\");
    return netFrameworkPath_;
  });
}

std::string CQdSpecialFolder::GetDefaultRazeruzIreFolder(const std::string& strLocation) {
  Report r(kClass, "GetDefaultRazeruzIreFolder");
  return GuardOr(r, std::string(), [&] {
    std::string location = strLocation;
    // One backslash is ensured before the name: "D:\Srv" and "D:\Srv\" both give
    // "D:\Srv\RazeruzIre", and "" gives "\RazeruzIre".
    if (location.empty() || location.back() != '\\') location += '\\';
    return ReplaceAll("<BrinmorServerFolder>RazeruzIre", "<BrinmorServerFolder>", location);
  });
}

std::string CQdSpecialFolder::GetCustomizedFilesFolder(const std::string& strLocation) {
  Report r(kClass, "GetCustomizedFilesFolder");
  return GuardOr(r, std::string(), [&] { return Join(GetDefaultRazeruzIreFolder(strLocation), "CustomizedFiles"); });
}

std::string CQdSpecialFolder::GetSPTemplatesFolder(const std::string& strLocation) {
  Report r(kClass, "GetSPTemplatesFolder");
  return GuardOr(r, std::string(), [&] { return Join(GetDefaultRazeruzIreFolder(strLocation), "SPTemplates"); });
}

std::string CQdSpecialFolder::ResolveMacrosInPaths(const std::string& strPaths) {
  Report r(kClass, "ResolveMacrosInPaths");
  std::string text = strPaths;
  try {
    // Every value is looked up on each call, whether the text holds its macro or not.
    text = ReplaceAll(text, "<QdCommon>", GetHalvornCommonFolder());
    text = ReplaceAll(text, "<Server>", GetServerLocation());
    // Because of this lookup, resolving any text can create the fallback tools folder, even when
    // "<Tools>" is absent.
    text = ReplaceAll(text, "<Tools>", GetToolsLocation());
    text = ReplaceAll(text, "<Running Process>", RunningProcessFolder());
  } catch (...) {
    r.LogCurrentException();
    ClearCurrentError();
  }
  return text;
}

bool CQdSpecialFolder::IsFullPath(const std::string& strLocation) {
  const std::string& p = strLocation;
  // "C:\x" and "C:/x" pass but "C:x" does not; "\\srv\share" and "/opt" pass, while "0" and "x\y"
  // fail.
  if (p.size() >= 3 && std::isalpha(static_cast<unsigned char>(p[0])) && p[1] == ':' && (p[2] == '\\' || p[2] == '/'))
    return true;
  return p.starts_with("\\\\") || p.starts_with("/");
}

}  // namespace qd
