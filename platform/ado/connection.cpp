/*
 * A Connection owns one provider Session while open and passes every statement through its
 * optional rewriter before the session executes it; Command and the transaction methods also
 * arrive through ExecuteWithTimeout. Each Open and execute clears Errors first, and provider
 * failures are added to Errors and re-raised by Fail. Results with rows become Recordset objects,
 * either client-side static ones filled from the cursor or forward-only ones that take over the
 * cursor. The class tables expose these objects to automation callers.
 */
#include "platform/ado/connection.h"

#include "platform/ado/ado_error.h"

namespace qd::ado {

namespace {
const char* const kSource = "ADODB.Connection";
}

std::string tableCommandText(const std::string& table) {
  // A name already in brackets is used unchanged; otherwise each ']' is doubled inside new
  // brackets, so a]b becomes SELECT * FROM [a]]b].
  if (!table.empty() && table.front() == '[') return "SELECT * FROM " + table;
  std::string escaped;
  for (char c : table) {
    escaped += c;
    if (c == ']') escaped += ']';
  }
  return "SELECT * FROM [" + escaped + "]";
}

// --- Error / Errors --------------------------------------------------------------

const ClassInfo* Error::Class() const {
  static const ClassInfo info = ClassBuilder<Error>("Error")
                                    .Get("Number", [](Error& e) { return Variant(e.info_.number); })
                                    .Get("Source", [](Error& e) { return Variant(e.info_.source); })
                                    .Get("SQLState", &Error::SQLState)
                                    .Get("NativeError", &Error::NativeError)
                                    .Get("HelpFile", [](Error& e) { return Variant(e.info_.helpFile); })
                                    .Get("HelpContext", [](Error& e) { return Variant(e.info_.helpContext); })
                                    .Get("Description", [](Error& e) { return Variant(e.info_.description); })
                                    .Default()
                                    .Build();
  return &info;
}

Ref<Error> Errors::Item(long index) const {
  // Indexes are zero-based: 0 to Count()-1 are valid, and anything else raises ItemNotFound.
  if (index < 0 || index >= Count()) raiseAdo(adoerr::ItemNotFound, "ADODB.Errors");
  return items_[index];
}

Ref<Enumerator> Errors::NewEnum() {
  // The enumerator walks its own vector, so a later Clear or Add does not change a running
  // enumeration.
  std::vector<Variant> items(items_.begin(), items_.end());
  return MakeRef<VectorEnumerator>(std::move(items));
}

const ClassInfo* Errors::Class() const {
  static const ClassInfo info = ClassBuilder<Errors>("Errors")
                                    .Get("Count", &Errors::Count)
                                    .Method("Clear", &Errors::Clear)
                                    .Method("Refresh", [](Errors&) {})
                                    .Get("Item", &Errors::Item)
                                    .Default()
                                    .Build();
  return &info;
}

// --- Connection --------------------------------------------------------------------

Connection::Connection() : errors_(MakeRef<Errors>()) {}
Connection::~Connection() = default;

void Connection::Fail(const ProviderError& e) {
  ErrorInfo info;
  info.number = static_cast<int32_t>(e.number());
  info.source = e.source();
  info.description = e.what();
  errors_->Add(MakeRef<Error>(info, e.sqlState(), e.nativeError()));
  // The error is recorded before raising, so callers can read it from Errors after catching.
  raiseProvider(e);
}

void Connection::SetConnectionString(const std::string& cs) {
  // The string cannot change while a session is open.
  if (session_) raiseAdo(adoerr::ObjectOpen, kSource);
  connectionString_ = cs;
}

std::string Connection::Provider() const {
  try {
    // A string without Provider, or one that fails to parse, reports MSDASQL.
    return ado::ConnectionString::parse(connectionString_).getOr("Provider", "MSDASQL");
  } catch (const std::invalid_argument&) {
    return "MSDASQL";
  }
}

void Connection::Open(const std::string& connectionString, const std::string& user, const std::string& password, int) {
  if (session_) raiseAdo(adoerr::ObjectOpen, kSource);
  // An empty argument keeps the string set earlier through ConnectionString.
  if (!connectionString.empty()) connectionString_ = connectionString;
  errors_->Clear();
  try {
    std::string cs = connectionString_;
    std::string u = user, p = password;
    ado::ConnectionString parsed = ado::ConnectionString::parse(cs);
    // Explicit user and password arguments win over User ID and Password in the string; Connect
    // Timeout overrides ConnectionTimeout, and atoi turns a non-numeric value into 0.
    if (u.empty()) u = parsed.getOr("User ID", "");
    if (p.empty()) p = parsed.getOr("Password", "");
    int timeout = connectionTimeout;
    if (auto t = parsed.get("Connect Timeout")) timeout = std::atoi(t->c_str());
    session_ = openSession(cs, u, p, timeout);
  } catch (const ProviderError& e) {
    // Resetting keeps State closed after a failed open.
    session_.reset();
    Fail(e);
  } catch (const std::invalid_argument& e) {
    session_.reset();
    raiseAdo(adoerr::ProviderFailure, kSource, e.what());
  }
}

void Connection::Close() {
  if (!session_) raiseAdo(adoerr::ObjectClosed, kSource);
  session_.reset();
}

Ref<Recordset> Connection::Execute(const std::string& commandText, long* recordsAffected, int options) {
  return ExecuteWithTimeout(commandText, commandTimeout, recordsAffected, options);
}

Ref<Recordset> Connection::ExecuteWithTimeout(const std::string& commandText, int timeoutSeconds, long* recordsAffected,
                                              int options) {
  if (!session_) raiseAdo(adoerr::ConnectionNotUsable, kSource);
  errors_->Clear();
  // Negative options mean adCmdText; otherwise the no-records bit is masked off to get the type,
  // so adCmdTable|adExecuteNoRecords gives adCmdTable.
  const int type = options < 0 ? adCmdText : (options & ~adExecuteNoRecords);
  std::string sql =
      Rewritten((type == adCmdTable || type == adCmdTableDirect) ? tableCommandText(commandText) : commandText);
  try {
    ExecuteResult result = session_->execute(sql, timeoutSeconds);
    // The count is reported even when the rows are discarded below.
    if (recordsAffected) *recordsAffected = result.recordsAffected;
    if (!result.cursor || (options >= 0 && (options & adExecuteNoRecords))) return nullptr;
    Ref<Recordset> rs = MakeRef<Recordset>();
    rs->cursorLocation = 3;
    rs->cursorType = 3;  // adOpenStatic
    // The recordset keeps the caller's text, not the rewritten one, as its source.
    rs->OpenFromCursor(*result.cursor, Ref<Connection>(this), commandText);
    return rs;
  } catch (const ProviderError& e) {
    // Fail never returns, so no return is needed after it.
    Fail(e);
  }
}

Ref<Recordset> Connection::ExecuteForwardOnly(const std::string& commandText, int timeoutSeconds) {
  if (!session_) raiseAdo(adoerr::ConnectionNotUsable, kSource);
  errors_->Clear();
  try {
    // There is no command-type handling here: the text runs as given after rewriting.
    ExecuteResult result = session_->execute(Rewritten(commandText), timeoutSeconds);
    if (!result.cursor) return nullptr;
    Ref<Recordset> rs = MakeRef<Recordset>();
    // The cursor moves into the recordset, which reads rows from it as the caller advances.
    rs->OpenForwardOnly(std::move(result.cursor), Ref<Connection>(this), commandText);
    return rs;
  } catch (const ProviderError& e) {
    Fail(e);
  }
}

// Transactions are plain statements sent through Execute, so they pass the rewriter and use
// CommandTimeout.
void Connection::BeginTrans() { Execute("BEGIN TRANSACTION", nullptr, adCmdText | adExecuteNoRecords); }
void Connection::CommitTrans() { Execute("COMMIT TRANSACTION", nullptr, adCmdText | adExecuteNoRecords); }
void Connection::RollbackTrans() { Execute("ROLLBACK TRANSACTION", nullptr, adCmdText | adExecuteNoRecords); }

const ClassInfo* Connection::Class() const {
  static const ClassInfo info =
      ClassBuilder<Connection>("Connection")
          .Method("Open",
                  [](Connection& c, Args a) {
                    c.Open(a.Has(0) ? a[0].ToString() : "", a.Has(1) ? a[1].ToString() : "",
                           a.Has(2) ? a[2].ToString() : "", a.Has(3) ? a[3].ToLong() : -1);
                  },
                  {0, 4})
          .Method("Close", &Connection::Close)
          .Method("Execute",
                  [](Connection& c, Args a) -> Variant {
                    long affected = -1;
                    Ref<Recordset> rs = c.Execute(a[0].ToString(), &affected, a.Has(2) ? a[2].ToLong() : -1);
                    // The second argument, when passed, receives the affected count.
                    if (a.size() > 1 && !a[1].IsMissing()) a[1] = Variant(affected);
                    if (!rs) {
                      // A statement without rows hands back a closed recordset, as ADO does.
                      return Variant(MakeRef<Recordset>());
                    }
                    return Variant(rs);
                  },
                  {1, 3})
          .Method("BeginTrans",
                  [](Connection& c) {
                    c.BeginTrans();
                    return Variant(1);
                  })
          .Method("CommitTrans", &Connection::CommitTrans)
          .Method("RollbackTrans", &Connection::RollbackTrans)
          .Get("State", &Connection::State)
          .Get("Errors", &Connection::GetErrors)
          .Get("Provider", &Connection::Provider)
          .Get("Version", [](Connection&) { return Variant("2.8"); })
          .Property("CommandTimeout", &Connection::commandTimeout)
          .Property("ConnectionTimeout", &Connection::connectionTimeout)
          .Property("CursorLocation", &Connection::cursorLocation)
          .Property("Mode", &Connection::mode)
          .Property("ConnectionString", &Connection::ConnectionString, &Connection::SetConnectionString)
          .Default()
          .Build();
  return &info;
}

}  // namespace qd::ado
