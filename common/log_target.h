#pragma once
// Where a failure report goes. The common library's loggers, the shared
// application logger of the host objects and test captures all take the same
// four values: message, error object (or none), event type, caller level.

#include <cstdint>
#include <string>

#include "platform/automation/error.h"

namespace qd {

class ILogTarget {
 public:
  virtual ~ILogTarget() = default;
  // Never throws and leaves the caller's pending error as it was.
  // A caller level of 0 counts as 1.
  virtual void LogEvent(const std::string& strMessage, ErrorInfo* oError, int32_t lngEventType,
                        int32_t lngCallerLevel) noexcept = 0;
};

}  // namespace qd
