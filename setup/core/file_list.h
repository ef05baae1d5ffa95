#pragma once
// Registration of a payload's components: which files of a copied folder are
// registered (or unregistered) with which tool. One FileList per copy step.

#include <memory>
#include <string>

namespace qd {

class CQdFileSystem;

namespace scripting {
class Folder;
}

// Where a payload file is installed: its full path in lower case, with every occurrence of
// the lower-cased source root replaced by the target root (which keeps its case).
std::string InstalledCounterpart(const std::string& strFile, const std::string& strSourceRoot,
                                 const std::string& strTargetRoot);

class FileList {
 public:
  static constexpr const char* kClassName = "FileList";

  FileList();
  ~FileList();
  FileList(const FileList&) = delete;
  FileList& operator=(const FileList&) = delete;

  // The settings values RegisterFiles and RegisterFilesNET (";" lists of file names).
  void SetCOMFilesList(const std::string& strList) { comFilesList_ = strList; }
  void SetNetFilesList(const std::string& strList) { netFilesList_ = strList; }
  const std::string& COMFilesList() const noexcept { return comFilesList_; }
  const std::string& NetFilesList() const noexcept { return netFilesList_; }

  // Walks the source folder and registers (fRegister) or unregisters the installed
  // counterpart (below strTargetRoot) of each of its files, subfolders included.
  void RegUnreg(scripting::Folder& sourceFolder, const std::string& strSourceRoot, const std::string& strTargetRoot,
                const std::string& strToolsFolder, bool fRegister);

 private:
  // The decisions look at the file's name only; the .NET decision is taken first.
  bool ShouldRegisterNET(const std::string& strFile) const;
  bool ShouldRegisterCOM(const std::string& strFile) const;
  static bool IsInRegisterFilesList(const std::string& strFile, const std::string& strList);
  static bool IsKnownCOMFile(const std::string& strFile);

  std::string comFilesList_;
  std::string netFilesList_;
  std::unique_ptr<CQdFileSystem> fs_;
};

}  // namespace qd
