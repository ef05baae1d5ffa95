// File deployment: obsolete folders and files, the five copy steps with their
// backups. So far each step records that the sequence reached it.
#include "setup/core/px_setup.h"

namespace qd {

bool PxSetup::DeleteFolders() {
  StepRan("DeleteFolders");
  return true;
}

bool PxSetup::DeleteFiles() {
  StepRan("DeleteFiles");
  return true;
}

bool PxSetup::SetupServerFiles(const std::string& strPackageFolder, const std::string& strServerFolder,
                               const std::string& strToolsFolder) {
  StepRan("SetupServerFiles", strPackageFolder + ", " + strServerFolder + ", " + strToolsFolder);
  return true;
}

bool PxSetup::SetupCommonFiles(const std::string& strPackageFolder, const std::string& strCommonFolder,
                               const std::string& strToolsFolder) {
  StepRan("SetupCommonFiles", strPackageFolder + ", " + strCommonFolder + ", " + strToolsFolder);
  return true;
}

bool PxSetup::SetupToolsFiles(const std::string& strPackageFolder, const std::string& strToolsFolder) {
  StepRan("SetupToolsFiles", strPackageFolder + ", " + strToolsFolder);
  return true;
}

bool PxSetup::CopyKLDFiles(const std::string& strPackageFolder, const std::string& strToolsFolder) {
  StepRan("CopyKLDFiles", strPackageFolder + ", " + strToolsFolder);
  return true;
}

bool PxSetup::SetupSystemFiles(const std::string& strPackageFolder, const std::string& strSystemFolder,
                               const std::string& strToolsFolder) {
  StepRan("SetupSystemFiles", strPackageFolder + ", " + strSystemFolder + ", " + strToolsFolder);
  return true;
}

}  // namespace qd
