// The update steps that deploy files, register components, run SQL scripts and
// external programs. Each one so far records that the sequence reached it, with
// its arguments, so that the order of a run can be followed in the log.
#include "common/report.h"
#include "setup/core/px_setup.h"

namespace qd {

void PxSetup::StepRan(const char* step, const std::string& details) {
  Report r(kClassName, step);
  r.EventType(QdEventInformation);
  r.Log(std::string(kClassName) + "." + step + ", Step reached" + (details.empty() ? "" : ": " + details));
}

bool PxSetup::RunSQLScripts(const std::string& strServerFolder, int32_t lngEvent) {
  StepRan("RunSQLScripts", strServerFolder + ", Event:" + std::to_string(lngEvent));
  return true;
}

bool PxSetup::DeleteFolders() {
  StepRan("DeleteFolders");
  return true;
}

bool PxSetup::DeleteFiles() {
  StepRan("DeleteFiles");
  return true;
}

void PxSetup::DeleteWinScheduledTasks() { StepRan("DeleteWinScheduledTasks"); }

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

bool PxSetup::RunExtApp(bool fAtEnd, const std::string& strSuffix) {
  StepRan("RunExtApp", "Suffix:" + strSuffix + ", End:" + (fAtEnd ? "True" : "False"));
  return false;
}

bool PxSetup::RunAdditionalTasks() {
  StepRan("RunAdditionalTasks");
  return false;
}

bool PxSetup::RunAppSetupTasks() {
  StepRan("RunAppSetupTasks");
  return true;
}

bool PxSetup::GenerateAdminAndViews() {
  StepRan("GenerateAdminAndViews");
  return false;
}

}  // namespace qd
