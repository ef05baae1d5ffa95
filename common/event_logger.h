#pragma once
// CQdEventLogger: filters events by caller level, adds the pending error's text
// and writes them to the application log (and, in log mode 8, to a text file
// through an 11-line buffer). basEventLogger holds one shared logger per thread.

#include <cstdint>
#include <memory>
#include <string>

#include "common/error_object.h"
#include "common/log_target.h"
#include "common/log_types.h"
#include "platform/automation/variant.h"

namespace qd {

class CQdLogFileMgr;

class CQdEventLogger : public ILogTarget {
 public:
  CQdEventLogger();
  ~CQdEventLogger() override;
  CQdEventLogger(const CQdEventLogger&) = delete;
  CQdEventLogger& operator=(const CQdEventLogger&) = delete;

  // When arrProperties is an array and lngLogMode is 8 it becomes the thread's
  // properties list (element 0 the line template, element 1 the file).
  void SetProperties(const Variant& arrProperties, int32_t lngLogMode);

  int32_t LogMode() const noexcept;
  void LogMode(int32_t value) noexcept;

  int32_t Level() const noexcept { return level_; }
  void Level(int32_t lngLevel) noexcept { level_ = lngLevel; }

  void LogEvent(const std::string& strMessage, ErrorInfo* oError = nullptr, int32_t lngEventType = QdEventWarning,
                int32_t lngCallerLevel = QdLogNormal) noexcept override;

  // The level an event is filtered by: 0 counts as 1, and an error object whose
  // help file is "LogLevel" carries the level in its help context.
  static int32_t EffectiveCallerLevel(const ErrorInfo* oError, int32_t lngCallerLevel) noexcept;

  void InitializeEventLogger(std::string& strLogFileName, std::string& strLogFilePath);
  void InitializeEventLogger() {
    std::string name, path;
    InitializeEventLogger(name, path);
  }
  // Redirects the application log; both texts receive the defaults applied.
  void Initialize(std::string& strLogFileName, std::string& strLogFilePath, int32_t lngLogMode);

  // The whole text of a file in the default encoding, cut before its first NUL;
  // the empty text on any failure. Logs nothing.
  std::string GetBodyFromTextFile(const std::string& strFileName, int32_t lngEncoding = 0) const;

  // The default line template and target file of this instance.
  const std::string& DefaultTemplate() const noexcept { return defaultTemplate_; }
  const std::string& DefaultFile() const noexcept { return defaultFile_; }

  CQdLogFileMgr* LogFileMgr() const noexcept { return logFileMgr_.get(); }

 private:
  static void ShowLogFailure(const std::string& description) noexcept;
  void WriteEvent(const std::string& text, int32_t eventType, const std::string& file = {},
                  const std::string& lineTemplate = {});
  static std::string FormatErrorText(int32_t number, const std::string& source, const std::string& description);
  static void WriteToApplicationLog(const std::string& text, int32_t eventType);
  static std::string FormatEventLine(const std::string& message, const std::string& lineTemplate, int32_t eventType);
  void AppendToLogFileBuffer(const std::string& file, const std::string& line);

  int32_t level_ = -1;
  CQdErrorObject savedError_;
  std::string defaultTemplate_;
  std::string defaultFile_;
  std::unique_ptr<CQdLogFileMgr> logFileMgr_;
};

namespace basEventLogger {

// Logs through the thread's shared logger, created on first use.
void LogGlobalEvent(const std::string& strMessage, ErrorInfo* oError = nullptr, int32_t lngEventType = QdEventWarning,
                    int32_t lngCallerLevel = QdLogNormal) noexcept;

// The thread's shared logger as a log target.
ILogTarget& SharedTarget() noexcept;

}  // namespace basEventLogger

// A message that is not about an error, through the thread's shared logger:
// the trace and detail lines of the library's operations.
void Trace(const std::string& strMessage, int32_t lngCallerLevel = QdLogTrace,
           int32_t lngEventType = QdEventInformation) noexcept;

// Test support: forget the thread's level, mode, properties, buffer and shared
// logger, so the next logger reads the registry again.
void ResetEventLoggerThreadStateForTesting() noexcept;

// The line template and file name pieces used by the logger.
std::string LongDateText(double oleDate);
std::string LongTimeText(double oleDate);

}  // namespace qd
