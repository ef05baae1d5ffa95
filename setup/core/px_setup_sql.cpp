// The SQL scripts run before and after the update. So far the step records that
// the sequence reached it.
#include "setup/core/px_setup.h"

namespace qd {

bool PxSetup::RunSQLScripts(const std::string& strServerFolder, int32_t lngEvent) {
  StepRan("RunSQLScripts", strServerFolder + ", Event:" + std::to_string(lngEvent));
  return true;
}

}  // namespace qd
