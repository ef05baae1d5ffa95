// ADODB.Connection, ADODB.Error and ADODB.Errors.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/ado/provider.h"
#include "platform/ado/recordset.h"
#include "platform/automation/object.h"

namespace qd::ado {

class Error : public Object {
 public:
  Error(ErrorInfo info, std::string sqlState, long nativeError)
      : info_(std::move(info)), sqlState_(std::move(sqlState)), nativeError_(nativeError) {}
  const ClassInfo* Class() const override;
  const ErrorInfo& Info() const { return info_; }
  const std::string& SQLState() const { return sqlState_; }
  long NativeError() const { return nativeError_; }

 private:
  ErrorInfo info_;
  std::string sqlState_;
  long nativeError_;
};

class Errors : public Object {
 public:
  const ClassInfo* Class() const override;
  Ref<Enumerator> NewEnum() override;
  long Count() const { return static_cast<long>(items_.size()); }
  Ref<Error> Item(long index) const;
  void Clear() { items_.clear(); }
  void Add(Ref<Error> e) { items_.push_back(std::move(e)); }

 private:
  std::vector<Ref<Error>> items_;
};

class Connection : public Object {
 public:
  Connection();
  ~Connection() override;
  const ClassInfo* Class() const override;

  // Opens the data source. A failure leaves the connection closed, records the provider's
  // error in Errors and raises it.
  void Open(const std::string& connectionString = "", const std::string& user = "", const std::string& password = "",
            int options = -1);
  void Close();
  int State() const { return session_ ? adStateOpen : adStateClosed; }

  // Runs a statement. Returns the rows as an open client-side recordset, or null when the
  // statement returns none or adExecuteNoRecords is given. recordsAffected receives the
  // count of changed rows (-1 when not known).
  Ref<Recordset> Execute(const std::string& commandText, long* recordsAffected = nullptr, int options = -1);
  // As Execute with an explicit time-out (Command.CommandTimeout).
  Ref<Recordset> ExecuteWithTimeout(const std::string& commandText, int timeoutSeconds, long* recordsAffected,
                                    int options);

  // Runs a statement and returns its rows as a server-side, forward-only, read-only recordset
  // that reads one row at a time from the provider (Recordset::OpenForwardOnly); null when
  // the statement returns none. The time-out covers each read from the provider; 0 waits
  // without limit.
  Ref<Recordset> ExecuteForwardOnly(const std::string& commandText, int timeoutSeconds);

  void BeginTrans();
  void CommitTrans();
  void RollbackTrans();

  // Every statement this connection runs (Execute, commands, recordsets opened on it) passes
  // through the rewriter first, when one is set: the owner of a connection to a data source
  // of another dialect than the statements written for it sets one. An empty one removes it.
  using StatementRewriter = std::function<std::string(const std::string&)>;
  void SetStatementRewriter(StatementRewriter rewriter) { rewriter_ = std::move(rewriter); }

  Ref<Errors> GetErrors() const { return errors_; }
  const std::string& ConnectionString() const { return connectionString_; }
  void SetConnectionString(const std::string& cs);
  std::string Provider() const;

  int commandTimeout = 30;
  int connectionTimeout = 15;
  int cursorLocation = 2;
  int mode = 0;

 private:
  [[noreturn]] void Fail(const ProviderError& e);
  std::string Rewritten(const std::string& sql) const { return rewriter_ ? rewriter_(sql) : sql; }

  std::unique_ptr<Session> session_;
  std::string connectionString_;
  Ref<Errors> errors_;
  StatementRewriter rewriter_;
};

// Source text of a table opened with adCmdTable: SELECT * FROM [name].
std::string tableCommandText(const std::string& table);

}  // namespace qd::ado
