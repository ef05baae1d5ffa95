#pragma once
// A log target that writes each event through a CQdEventLogger made for that
// one event: the resource strings and global settings report this way so that
// they never depend on the thread's shared logger.

#include "common/event_logger.h"
#include "common/log_target.h"

namespace qd {

class NewLoggerTarget : public ILogTarget {
 public:
  void LogEvent(const std::string& strMessage, ErrorInfo* oError, int32_t lngEventType,
                int32_t lngCallerLevel) noexcept override {
    try {
      CQdEventLogger logger;
      logger.LogEvent(strMessage, oError, lngEventType, lngCallerLevel);
    } catch (...) {
    }
  }
};

}  // namespace qd
