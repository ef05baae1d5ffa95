/*
 * Names, lists, backs up and deletes the log files of each rule ID in the program's log folder,
 * and writes lines to them through a buffer of kBufferPlaces lines. File names are built from
 * resource texts: a ten-minute date slot and the rule ID are formatted into LOG_FILE_NAME, and the
 * rule ID is read back from the part after the last underscore. File operations go through an
 * ILogFileSystem that a registered factory makes on first use. Each public method runs in GuardOr
 * with a Report and returns an empty, false or zero fallback on failure; WriteToLogFile instead
 * catches everything and shows a message box.
 */
#include "common/log_file_mgr.h"

#include <cstdio>

#include "base/number_text.h"
#include "base/text_compare.h"
#include "common/common_res.h"
#include "common/cqd_string.h"
#include "common/error_handling.h"
#include "common/file_system_path.h"
#include "common/file_utils.h"
#include "common/report.h"
#include "common/string_manipulation.h"
#include "common/this_program.h"
#include "platform/automation/error.h"
#include "platform/automation/ole_date.h"

namespace qd {

namespace {

// The date part of the slot: yyyy, yy, mm, dd, hh, nn and ss of the format
// text are replaced, everything else is kept.
std::string FormatDateText(double date, const std::string& format) {
  DateTimeParts p = SplitOleDate(date);
  std::string out;
  for (size_t i = 0; i < format.size();) {
    auto at = [&](const char* token) {
      size_t n = std::char_traits<char>::length(token);
      return EqualsNoCase(std::string_view(format).substr(i, n), token);
    };
    // Tokens match regardless of case, so "MM" is the month as well; minutes use "nn". "yyyy" is
    // tried before "yy", so a four-letter year gives the full year once rather than two two-digit
    // years.
    if (at("yyyy")) {
      out += std::to_string(p.year);
      i += 4;
    } else if (at("yy")) {
      out += TwoDigits(p.year % 100);
      i += 2;
    } else if (at("mm")) {
      out += TwoDigits(p.month);
      i += 2;
    } else if (at("dd")) {
      out += TwoDigits(p.day);
      i += 2;
    } else if (at("hh")) {
      out += TwoDigits(p.hour);
      i += 2;
    } else if (at("nn")) {
      out += TwoDigits(p.minute);
      i += 2;
    } else if (at("ss")) {
      out += TwoDigits(p.second);
      i += 2;
    } else out += format[i++];
  }
  return out;
}

std::string Text(const char* identifier) { return basCommonRes::LoadCommonResString(identifier); }

}  // namespace

CQdLogFileMgr::CQdLogFileMgr() = default;
CQdLogFileMgr::~CQdLogFileMgr() = default;

ILogFileSystem& CQdLogFileMgr::FileSystem() {
  // The file system is made once and reused; first use raises CannotCreateObject when no factory
  // is registered.
  if (!fileSystem_) {
    LogFileSystemFactory factory = GetLogFileSystemFactory();
    if (!factory) RaiseError(err::CannotCreateObject);
    fileSystem_ = factory();
  }
  return *fileSystem_;
}

std::string CQdLogFileMgr::GetLogFileFolder() {
  Report r(kClassName, "GetLogFileFolder");
  return GuardOr(r, std::string(),
                 [&] { return basFileSystem::ConcatenatePath(ThisProgram().folder, Text("LOG_FILE_FOLDER")); });
}

std::string CQdLogFileMgr::GetLogFileName(int32_t lngRuleID, double dtTime) {
  Report r(kClassName, "GetLogFileName");
  r.Form(Report::LineForm::Comma);
  return GuardOr(r, std::string(), [&] {
    r.At(1);
    DateTimeParts p = SplitOleDate(dtTime);
    std::string slot =
        FormatDateText(dtTime, Text("LOG_FILE_DATE_FORMAT")) + TwoDigits(p.hour) + std::to_string(p.minute / 10) + "0";
    r.At(2);
    std::string name = CQdString(Text("LOG_FILE_NAME")).FormatString({Variant(slot), Variant(lngRuleID)});
    r.At(3);
    std::string invalidSet, unused;
    return FileSystem().EscapeFileName(name, invalidSet, unused, " ");
  });
}

std::string CQdLogFileMgr::GetLogFileByDate(int32_t lngRuleID, double dtTime) {
  Report r(kClassName, "GetLogFileByDate");
  r.Form(Report::LineForm::Comma);
  return GuardOr(r, std::string(), [&] {
    r.At(1);
    return basFileSystem::ConcatenatePath(GetLogFileFolder(), GetLogFileName(lngRuleID, dtTime));
  });
}

std::string CQdLogFileMgr::GetLogFilePath(int32_t lngRuleID) {
  Report r(kClassName, "GetLogFilePath");
  r.Form(Report::LineForm::Comma);
  return GuardOr(r, std::string(), [&] {
    r.At(1);
    std::string folder = GetLogFileFolder();
    // Only GetLogFilePath creates the folder; GetLogFileByDate builds a path without touching the
    // disk.
    if (!FileSystem().CheckFolderExists(folder, true)) FileSystem().CreateFolder(folder);
    r.At(2);
    return basFileSystem::ConcatenatePath(folder, GetLogFileName(lngRuleID, Now()));
  });
}

std::vector<std::string> CQdLogFileMgr::GetAllLogFiles(int32_t lngRuleID) {
  Report r(kClassName, "GetAllLogFiles");
  r.Form(Report::LineForm::Comma);
  return GuardOr(r, std::vector<std::string>(), [&] {
    std::vector<std::string> files;
    r.At(1);
    // A rule ID of zero or below lists nothing, and so does a missing folder.
    if (lngRuleID <= 0) return files;
    std::string folder = GetLogFileFolder();
    if (!FileSystem().CheckFolderExists(folder, true)) return files;
    r.At(2);
    std::string suffix = CQdString(Text("LOG_FILE_SUFFIX")).FormatString({Variant(lngRuleID)});
    std::vector<std::string> paths;
    FileSystem().GetFiles(folder, paths);
    for (const std::string& path : paths) {
      std::string name = FileSystem().GetFileName(path);
      // Bare names are collected, not full paths, and the suffix match ignores case; DeleteLogFile
      // and BackupLogFiles join these names with the folder again.
      if (EndsWithNoCase(name, suffix)) files.push_back(name);
    }
    return files;
  });
}

bool CQdLogFileMgr::DeleteLogFile(const std::string& strFileName) {
  Report r(kClassName, "DeleteLogFile");
  r.Form(Report::LineForm::Comma);
  return GuardOr(r, false, [&] {
    r.At(1);
    return FileSystem().DeleteFile(basFileSystem::ConcatenatePath(GetLogFileFolder(), strFileName), true);
  });
}

bool CQdLogFileMgr::BackupLogFiles(int32_t lngRuleID) {
  Report r(kClassName, "BackupLogFiles");
  r.Form(Report::LineForm::Comma);
  return GuardOr(r, false, [&] {
    bool all = true;
    std::string folder = GetLogFileFolder();
    for (const std::string& name : GetAllLogFiles(lngRuleID)) {
      r.At(1);
      std::string backup;
      bool done = FileSystem().BackupFile(basFileSystem::ConcatenatePath(folder, name), backup);
      r.At(2);
      // A file is deleted only after its backup succeeded; a failed backup or delete makes the
      // result false, but the loop still goes on to the next file.
      if (done) done = DeleteLogFile(name);
      all = all && done;
    }
    return all;
  });
}

int32_t CQdLogFileMgr::GetRuleIDFromFileName(const std::string& strFileName) {
  Report r(kClassName, "GetRuleIDFromFileName");
  r.Form(Report::LineForm::Comma);
  return GuardOr(r, 0, [&] {
    r.At(1);
    std::string name = QdStrMan_Trim(strFileName);
    // For example, "x_5.log" becomes "x_5" and then "5", giving 5; a name with no underscore or
    // with a non-numeric tail gives 0.
    if (EndsWithNoCase(name, ".log")) name.resize(name.size() - 4);
    size_t underscore = name.rfind('_');
    if (underscore == std::string::npos) return 0;
    r.At(2);
    Variant id(name.substr(underscore + 1));
    if (!IsNumeric(id)) return 0;
    return id.ToLong();
  });
}

std::string CQdLogFileMgr::GetLogFileToWriteTo(const std::string& strFullFileName) {
  Report r(kClassName, "GetLogFileToWriteTo");
  r.Form(Report::LineForm::Comma);
  return GuardOr(r, std::string(), [&] {
    r.At(1);
    int32_t ruleId = GetRuleIDFromFileName(FileSystem().GetFileName(strFullFileName));
    // A name that carries a rule ID is redirected to that rule's file for the current time; any
    // other name is written as given.
    return ruleId > 0 ? GetLogFilePath(ruleId) : strFullFileName;
  });
}

void CQdLogFileMgr::WriteToLogFile(const std::string& strFile, const std::string& strText, bool fFlush, bool fAddTime) {
  try {
    // A new batch starts with every place emptied.
    if (count_ == 0) buffer_.fill(std::string());
    buffer_[count_] =
        fAddTime ? CQdString("%2   -   %1").FormatString({Variant(strText), Variant::Date(Now())}) : strText;
    // Lines stay in memory until the last place is filled or a flush is asked for; the line just
    // stored is then written together with the earlier ones.
    if (count_ != kBufferPlaces - 1 && !fFlush) {
      ++count_;
      return;
    }
    std::string file = GetLogFileToWriteTo(strFile);
    std::string body;
    // Read as the event logger's buffer does (by byte-order mark, else UTF-8 when valid,
    // else ANSI): an earlier flush may have fallen back to UTF-8.
    if (FileSystem().CheckFileExists(file, true)) body = basFileUtils::ReadTextFile(file, 2);
    std::string lines;
    for (int i = 0; i <= count_; ++i) {
      if (i) lines += "\r\n";
      lines += buffer_[i];
    }
    // The batch follows the existing text after a line break, and the whole file is rewritten in
    // ANSI, falling back to UTF-8.
    if (!body.empty()) body += "\r\n";
    basFileUtils::WriteTextFile(file, body + lines, 0);
    buffer_.fill(std::string());
    // The buffer and count_ are reset only after a successful write; a failure leaves count_ as it
    // was.
    count_ = 0;
  } catch (...) {
    ErrorInfo e = ErrorFromCurrentException(kClassName);
    // The error is cleared and shown in a message box rather than raised, so no failure leaves
    // this method.
    ClearCurrentError();
    basErrorHandling::ShowMessageBox(e.description);
  }
}

// A blank line joins the buffer with no time stamp and does not force a flush.
void CQdLogFileMgr::WriteBlankLineToLogFile(const std::string& strFile) { WriteToLogFile(strFile, "", false, false); }

}  // namespace qd
