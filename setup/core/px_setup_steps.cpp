// What the steps of the update share.
#include "common/report.h"
#include "setup/core/px_setup.h"

namespace qd {

void PxSetup::StepRan(const char* step, const std::string& details) {
  Report r(kClassName, step);
  r.EventType(QdEventInformation);
  r.Log(std::string(kClassName) + "." + step + ", Step reached" + (details.empty() ? "" : ": " + details));
}

}  // namespace qd
