// What the steps of the update share: a detail line that says which step the sequence reached.
#include "common/report.h"
#include "setup/core/px_setup.h"

namespace qd {

void PxSetup::StepRan(const char* step, const std::string& details) {
  Report r(kClassName, step);
  r.EventType(QdEventInformation).CallerLevel(QdLogDetail);
  r.Log(std::string(kClassName) + "." + step + ", Step reached" + (details.empty() ? "" : ": " + details));
}

}  // namespace qd
