/*
 * Holds one database connection for a named login and runs text commands on it. LogInBrinmor
 * chooses which password to try and calls DoLogInBrinmor, which replaces any earlier connection.
 * The run methods go through Execute, which throws. They catch the failure, log it, show it in a
 * message box and return false or an empty string, so callers see no exceptions.
 */
#include "setup/core/cqd_sql_svr_simple.h"

#include <optional>

#include "common/report.h"
#include "platform/ado/command.h"
#include "platform/ado/connection_string.h"
#include "platform/ui/message_box.h"
#include "platform/ui/user_interface.h"
#include "setup/core/error_box.h"

namespace qd {
namespace {

constexpr const char* kClass = CQdSQLSvrSimple::kClassName;
constexpr const char* kCrLf = "\r\n";

// Swallows a failure of the box itself, so an error path never throws from here.
void ShowBox(const std::string& text) noexcept {
  try {
    ui::MessageBox(text, ui::kOkOnly, setup::kProgramTitle);
  } catch (...) {
  }
}

// Logs the failure being handled (never with a password: no text of ours carries one) and
// gives it back.
ErrorInfo LogFailure(const char* operation, int32_t step) noexcept {
  // The step goes into the log line, so the failing attempt or stage can be told apart.
  Report r(kClass, operation);
  r.Form(Report::LineForm::Comma);
  r.At(step);
  ErrorInfo error = r.LogCurrentException();
  ClearCurrentError();
  return error;
}

}  // namespace

CQdSQLSvrSimple::CQdSQLSvrSimple(SqlLogin login) : login_(std::move(login)) {}

CQdSQLSvrSimple::~CQdSQLSvrSimple() { Close(); }

bool CQdSQLSvrSimple::IsConnected() const { return connection_ && connection_->State() == ado::adStateOpen; }

// The connection pointer is dropped even when closing fails.
void CQdSQLSvrSimple::Close() noexcept {
  try {
    if (IsConnected()) connection_->Close();
  } catch (...) {
    ClearCurrentError();
  }
  connection_ = nullptr;
}

// strPassword is in and out: on success it holds the password that worked, and after the final
// prompt fails it is cleared.
bool CQdSQLSvrSimple::LogInBrinmor(const std::string& strDatabase, const std::string& strServer,
                                   std::string& strPassword) {
  int32_t step = 0;
  try {
    step = 1;
    // A caller's non-empty password is the only one tried, and strPassword is left untouched if it
    // fails.
    if (!strPassword.empty()) return DoLogInBrinmor(strDatabase, strServer, strPassword);
    step = 2;
    if (DoLogInBrinmor(strDatabase, strServer, login_.defaultPassword)) {
      strPassword = login_.defaultPassword;
      return true;
    }
    step = 3;
    const std::optional<std::string> entered =
        ui::CurrentInterface().AskText("Please enter the password for the " + login_.loginName + " user in SQL Server",
                                       setup::kProgramTitle, "", true);
    // A cancelled prompt is tried as an empty password.
    const std::string password = entered.value_or("");
    if (DoLogInBrinmor(strDatabase, strServer, password)) {
      strPassword = password;
      return true;
    }
    strPassword.clear();
    return false;
  } catch (...) {
    ErrorInfo error = LogFailure("LogInBrinmor", step);
    ShowBox("Error (LogInBrinmor): " + error.description + kCrLf + "Error Number: " + std::to_string(error.number) +
            ", @Line#" + std::to_string(step));
    return false;
  }
}

bool CQdSQLSvrSimple::DoLogInBrinmor(const std::string& strDatabase, const std::string& strServer,
                                     const std::string& strPassword) {
  int32_t step = 0;
  try {
    step = 1;
    // The old connection is closed first, so a failed attempt leaves IsConnected false.
    Close();
    step = 2;
    Ref<ado::Connection> connection = MakeRef<ado::Connection>();
    // The names come from the server's files: quoted, so that they stay values.
    connection->Open(std::string("Provider=") + kProvider + " ;Data Source=" + ado::quoteOleDbValue(strServer) +
                         ";Initial Catalog=" + ado::quoteOleDbValue(strDatabase),
                     login_.loginName, strPassword);
    connection_ = connection;
    return true;
  } catch (...) {
    ErrorInfo error = ErrorFromCurrentException(kClass);
    // A refused login is only logged, with no box, so LogInBrinmor can go on to its next password.
    if (error.number == kLoginRefused) {
      Report r(kClass, "DoLogInBrinmor");
      r.FixedMessage("DoLogInBrinmor");
      r.LogCurrentException();
      ClearCurrentError();
      return false;
    }
    error = LogFailure("DoLogInBrinmor", step);
    ShowBox("Error (DoLogInBrinmor): " + error.description + kCrLf + "Error Number: " + std::to_string(error.number) +
            ", @Line#" + std::to_string(step));
    return false;
  }
}

Ref<ado::Recordset> CQdSQLSvrSimple::Execute(const std::string& strSQL) {
  // No time-out is set: the command's default (30 seconds) applies.
  Ref<ado::Command> command = MakeRef<ado::Command>();
  command->SetActiveConnection(Variant(connection_));
  command->commandType = ado::adCmdText;
  command->commandText = strSQL;
  return command->Execute();
}

bool CQdSQLSvrSimple::RunStoredProcedureNoResults(const std::string& strSQL, int32_t lngRetries) {
  // Only a statement time-out is retried, and only while retries < lngRetries. With lngRetries 2 a
  // command runs at most three times, and the third time-out is shown. Zero or a negative value
  // gives one attempt.
  for (int32_t retries = 0;; ++retries) {
    try {
      Execute(strSQL);
      return true;
    } catch (...) {
      ErrorInfo error = LogFailure("RunStoredProcedureNoResults", retries + 1);
      if (error.number == kStatementTimedOut && retries < lngRetries) continue;
      ShowBox("Error (RunStoredProcedureNoResults): " + error.description + kCrLf +
              "Error Number: " + std::to_string(error.number) + kCrLf + "SQL: " + strSQL);
      return false;
    }
  }
}

std::string CQdSQLSvrSimple::RunStoredProcedureGetResults(const std::string& strSQL,
                                                          const std::string& strColumnDelimiter,
                                                          const std::string& strRowDelimiter) {
  try {
    Ref<ado::Recordset> rows = Execute(strSQL);
    // No recordset, or an empty one, yields an empty string, the same as a failure does.
    if (!rows || (rows->Bof() && rows->Eof())) return {};
    // -1 reads all rows; null fields become empty text.
    std::string text = rows->GetString(-1, strColumnDelimiter, strRowDelimiter, "");
    rows->Close();
    return text;
  } catch (...) {
    ErrorInfo error = LogFailure("RunStoredProcedureGetResults", 1);
    ShowBox("Error (RunStoredProcedureGetResults): " + error.description + kCrLf +
            "Error Number: " + std::to_string(error.number) + kCrLf + "SQL: " + strSQL);
    return {};
  }
}

}  // namespace qd
