/*
 * Walks a copied payload folder recursively and registers or unregisters the installed counterpart
 * of each file as .NET or COM through RegisteredFile. The choice rests on the file name alone: a
 * non-empty list from the settings decides by itself; otherwise the built-in COM names mark COM
 * and every other name counts as .NET. A failure is logged with the last step reached and
 * swallowed. It stops the walk of the folder where it happened, while the caller's walk of the
 * parent goes on.
 */
#include "setup/core/file_list.h"

#include "base/text.h"
#include "base/text_edit.h"
#include "common/report.h"
#include "fs/file_system.h"
#include "platform/scripting/file_objects.h"
#include "setup/core/registered_file.h"
#include "setup/core/run_plan.h"

namespace qd {
namespace {

constexpr const char* kClass = FileList::kClassName;
constexpr const char* kCrLf = "\r\n";

// The product's COM components, handled with the COM tools when a list is empty.
const char* const kKnownCOMFiles[] = {
    "QdAdmin.dll",        "QdBrnBranding.dll",   "QdBrnCnfg.dll",
    "QdBrnInt.tlb",       "QdRazeruzIre65.dll",  "QdRazeruzIreWC45.dll",
    "QdBrnUpgrade45.dll", "QdBrnX20.dll",        "QdBESetupCnfg.dll",
    "QdCR9.dll",          "QdCRRpt11.dll",       "QdDBTools404.dll",
    "QdeDict.dll",        "QdeDictWC.dll",       "QdNotifications.dll",
    "QdReport5.dll",      "QdReportWC45.dll",    "QdRules.dll",
    "QdRulesWC.dll",      "QdSQL10.dll",         "Qdsysutils40.dll",
    "QdUploadFiles.dll",  "QdUploadFilesWC.dll", "QdUsersWC55.dll",
    "QdWebAdmin45.dll",   "QdWebAdminWC50.dll",  "QdWVD.dll",
    "QdWVE.dll",          "QdXDataViewWC.dll",   "ChilkatAx-9.5.0-win32.dll",
};

// The file's name without its folder.
std::string NameOf(const std::string& file) {
  // Both separators count, e.g. "a/b\\c.dll" gives "c.dll"; a name without any is returned whole.
  size_t slash = file.find_last_of("\\/");
  return slash == std::string::npos ? file : file.substr(slash + 1);
}

}  // namespace

FileList::FileList() : fs_(std::make_unique<CQdFileSystem>()) {}
FileList::~FileList() = default;

std::string InstalledCounterpart(const std::string& strFile, const std::string& strSourceRoot,
                                 const std::string& strTargetRoot) {
  // Example: file "C:\\Src\\Bin\\X.dll", source "C:\\Src", target "D:\\App" gives
  // "D:\\App\\bin\\x.dll"; the rest of the path stays lower-cased.
  return ReplaceAll(LowerCase(strFile), LowerCase(strSourceRoot), strTargetRoot);
}

void FileList::RegUnreg(scripting::Folder& sourceFolder, const std::string& strSourceRoot,
                        const std::string& strTargetRoot, const std::string& strToolsFolder, bool fRegister) {
  Report r(kClass, "RegUnreg");
  int32_t step = 0;
  try {
    // One RegisteredFile serves every file of this folder; Init rebinds it to each path before
    // use.
    RegisteredFile registered;
    step = 1;
    Ref<Enumerator> files = sourceFolder.GetFiles()->NewEnum();
    for (Variant item; files->Next(item);) {
      step = 2;
      // Items that are not files are skipped.
      auto* file = dynamic_cast<scripting::File*>(item.AsObject());
      if (!file) continue;
      const std::string path = file->Path();
      const std::string installed = InstalledCounterpart(path, strSourceRoot, strTargetRoot);
      Report detail(kClass, "RegUnreg");
      detail.EventType(QdEventInformation).CallerLevel(QdLogDetail);
      detail.Log(std::string(kClass) + ".RegUnreg, Replacing path from:" + path + ", Source Path:" + strSourceRoot +
                 ", Target Path:" + strTargetRoot + ", Result:" + installed);
      step = 3;
      // A file with no installed counterpart is skipped, except when registering in a dry run,
      // where the register still goes through.
      if (!fs_->CheckFileExists(installed, true) && !(fRegister && setup::DryRun())) continue;
      const std::string name = NameOf(path);
      // The .NET test comes first. With both lists empty, any unknown name is .NET, so the COM
      // branch only sees known names. With lists set, a name in neither list is left alone.
      if (ShouldRegisterNET(name)) {
        registered.Init(installed, true, strToolsFolder);
        fRegister ? registered.Register() : registered.Unregister();
      } else if (ShouldRegisterCOM(name)) {
        registered.Init(installed, false, strToolsFolder);
        fRegister ? registered.Register() : registered.Unregister();
      }
    }
    step = 4;
    // Subfolders are walked after the files. Each recursive call has its own try, so a failure
    // below does not stop this folder.
    Ref<Enumerator> folders = sourceFolder.SubFolders()->NewEnum();
    for (Variant item; folders->Next(item);) {
      if (auto* folder = dynamic_cast<scripting::Folder*>(item.AsObject()))
        RegUnreg(*folder, strSourceRoot, strTargetRoot, strToolsFolder, fRegister);
    }
  } catch (...) {
    // The step number tells which phase failed: enumeration, path mapping, registration or
    // subfolders.
    r.FixedMessage(std::string(kClass) + ".RegUnreg, @Line#" + std::to_string(step) + kCrLf +
                   "Tools:" + strToolsFolder + kCrLf + "Source:" + strSourceRoot + kCrLf + "Target:" + strTargetRoot +
                   kCrLf + "Reg:" + (fRegister ? "True" : "False"));
    r.LogCurrentException();
    ClearCurrentError();
  }
}

bool FileList::ShouldRegisterNET(const std::string& strFile) const {
  if (!netFilesList_.empty()) return IsInRegisterFilesList(strFile, netFilesList_);
  return !IsKnownCOMFile(strFile);
}

bool FileList::ShouldRegisterCOM(const std::string& strFile) const {
  if (!comFilesList_.empty()) return IsInRegisterFilesList(strFile, comFilesList_);
  return IsKnownCOMFile(strFile);
}

bool FileList::IsInRegisterFilesList(const std::string& strFile, const std::string& strList) {
  if (strList.empty()) return false;
  for (const std::string& entry : Split(strList, ";"))  // exact, entries not trimmed
    if (entry == strFile) return true;
  return false;
}

bool FileList::IsKnownCOMFile(const std::string& strFile) {
  for (const char* known : kKnownCOMFiles)
    if (strFile == known) return true;
  return false;
}

}  // namespace qd
