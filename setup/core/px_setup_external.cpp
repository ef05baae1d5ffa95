// External programs, follow-up tasks and scheduled tasks. So far each step
// records that the sequence reached it.
#include "setup/core/px_setup.h"

namespace qd {

void PxSetup::DeleteWinScheduledTasks() { StepRan("DeleteWinScheduledTasks"); }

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
