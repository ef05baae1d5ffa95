#pragma once
// CQdLogFileMgr: the event logger's companion for log files kept per rule in a
// log folder beside the program: one file per rule and ten-minute slot
// (<folder>\Px<yyyymmdd><hh><m>0_<rule id>.log with the built-in texts), with
// listing, backup and deletion of a rule's files.

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "common/log_file_system.h"

namespace qd {

class CQdLogFileMgr {
 public:
  static constexpr const char* kClassName = "CQdLogFileMgr";

  CQdLogFileMgr();
  ~CQdLogFileMgr();
  CQdLogFileMgr(const CQdLogFileMgr&) = delete;
  CQdLogFileMgr& operator=(const CQdLogFileMgr&) = delete;

  std::string GetLogFileFolder();
  // The file name of a rule's slot: the time formatted with the date text,
  // its hour and the tens of its minute followed by "0".
  std::string GetLogFileName(int32_t lngRuleID, double dtTime);
  std::string GetLogFileByDate(int32_t lngRuleID, double dtTime);
  // Creates the folder when missing; the file of the rule's current slot.
  std::string GetLogFilePath(int32_t lngRuleID);
  // Names of the rule's files in the folder, in listing order (the key of
  // each is its index); empty for a rule id not above 0 or a missing folder.
  std::vector<std::string> GetAllLogFiles(int32_t lngRuleID);
  bool DeleteLogFile(const std::string& strFileName);
  bool BackupLogFiles(int32_t lngRuleID);
  int32_t GetRuleIDFromFileName(const std::string& strFileName);
  std::string GetLogFileToWriteTo(const std::string& strFullFileName);
  // Buffers the line (with the time in front when fAddTime) and writes the
  // buffer to the file every 101st line, or at once when fFlush.
  void WriteToLogFile(const std::string& strFile, const std::string& strText, bool fFlush, bool fAddTime);
  void WriteBlankLineToLogFile(const std::string& strFile);

 private:
  static constexpr int kBufferPlaces = 101;

  // Created on first use: the file system's own logger owns a manager too.
  ILogFileSystem& FileSystem();

  std::unique_ptr<ILogFileSystem> fileSystem_;
  std::array<std::string, kBufferPlaces> buffer_;
  int count_ = 0;
};

}  // namespace qd
