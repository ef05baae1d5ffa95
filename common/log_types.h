#pragma once
// Event types and caller levels carried by every report.

#include <cstdint>

namespace qd {

// Event type, passed through to the application log.
enum QdEventType : int32_t {
  QdEventError = 1,
  QdEventWarning = 2,
  QdEventInformation = 4,
};

// Caller level: one bit per kind of message; a logger's Level is a mask of them.
enum QdLogLevel : int32_t {
  QdLogNormal = 1,
  QdLogNetwork = 8,
  QdLogNotice = 16,
  QdLogDetail = 32,
  QdLogLifecycle = 64,
  QdLogTrace = 128,
  QdLogAll = -1,
};

}  // namespace qd
