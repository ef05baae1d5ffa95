/*
 * Shared helpers for the host. They convert Variants to text and to 32-bit integers, giving "" or
 * 0 for unusable values instead of raising, and bracket-quote identifiers. SqlForProvider routes
 * SQL through PostgresStatement for PostgreSQL stores, and the column probe and column add are
 * built on it. Each thread also gets its own logger and message list.
 */
#include "host/utilities.h"

#include "common/event_logger.h"
#include "host/data_store.h"
#include "host/postgres_statement.h"
#include "platform/automation/error.h"

namespace qd {

// Empty, Null, Error and array values give "". An object gives "" when it is Nothing; otherwise
// its default value is converted, recursively.
std::string ToText(const Variant& value) {
  if (value.IsEmpty() || value.IsNull() || value.IsError() || value.IsArray()) return {};
  if (value.IsObject()) {
    if (value.IsNothing()) return {};
    return ToText(value.ValueOf());
  }
  return value.ToString();
}

// Unusable values give 0. Strings are parsed as numbers and rounded.
int32_t ToLong(const Variant& value) {
  if (value.IsEmpty() || value.IsNull() || value.IsError() || value.IsArray() || value.IsObject()) return 0;
  if (value.IsString()) {
    double number = 0;
    if (!TryParseNumber(value.AsString(), number)) return 0;
    // The bounds keep the rounded value inside int32_t: "2147483647.4" gives 2147483647, while
    // "2147483647.5" gives 0.
    if (number < -2147483648.5 || number >= 2147483647.5) return 0;
    return RoundToLong(number);
  }
  try {
    return value.ToLong();
  } catch (const AutomationError&) {
    // A conversion the Variant refuses yields 0 instead of an error.
    return 0;
  }
}

// Needs at least two characters, so a lone "[" is not bracketed.
static bool IsBracketed(std::string_view name) { return name.size() >= 2 && name.front() == '[' && name.back() == ']'; }

// "Fields" becomes "[Fields]", while "[Fields]" is returned unchanged, so quoting twice is
// harmless.
std::string Bracket(std::string_view name) {
  if (IsBracketed(name)) return std::string(name);
  std::string out;
  out.reserve(name.size() + 2);
  out += '[';
  out += name;
  out += ']';
  return out;
}

std::string Unbracket(std::string_view name) {
  // "[]" gives "".
  if (IsBracketed(name)) return std::string(name.substr(1, name.size() - 2));
  return std::string(name);
}

// With no names, bare words stay unquoted and are folded to lower case by PostgreSQL. Only bracket
// quoting, dbo three-part names and TOP are converted.
std::string PostgresIdentifiers(std::string_view sql) {
  static const PostgresNames none;
  return PostgresStatement(sql, none);
}

std::string SqlForProvider(std::string_view sql, int32_t providerType) {
  if (providerType == brnProviderPostgreSQL) return PostgresIdentifiers(sql);
  return std::string(sql);
}

namespace {

class CQdApplicationLogger : public ILogTarget {
 public:
  void LogEvent(const std::string& strMessage, ErrorInfo* oError, int32_t lngEventType,
                int32_t lngCallerLevel) noexcept override {
    basEventLogger::LogGlobalEvent(strMessage, oError, lngEventType, lngCallerLevel);
  }
};

}  // namespace

ILogTarget& SharedApplicationLogger() noexcept {
  // One logger per thread, each forwarding to the global event logger.
  thread_local CQdApplicationLogger logger;
  return logger;
}

// Errors from Close are swallowed and cleared. The caller's reference is emptied in every case.
void CloseRecordset(Ref<ado::Recordset>& recordset) noexcept {
  try {
    if (recordset && recordset->State() == ado::adStateOpen) recordset->Close();
  } catch (...) {
    ClearCurrentError();
  }
  recordset.reset();
}

bool ColumnExists(ado::Connection& connection, const std::string& table, const std::string& column,
                  int32_t providerType) {
  Ref<ado::Recordset> rs =
      connection.Execute(SqlForProvider("SELECT * FROM " + Bracket(table) + " WHERE 1 = 0", providerType));
  bool found = rs && rs->FindField(column) >= 0;
  CloseRecordset(rs);
  return found;
}

void AddColumn(ado::Connection& connection, const std::string& table, const std::string& column,
               const std::string& sqlType, int32_t providerType) {
  connection.Execute(
      SqlForProvider("ALTER TABLE " + Bracket(table) + " ADD " + Bracket(column) + " " + sqlType, providerType));
}

const std::string& CQdMessageList::Item(int32_t index) const {
  // Indexes run from 0 to Count() - 1.
  if (index < 0 || index >= Count()) RaiseError(err::SubscriptOutOfRange);
  return messages_[static_cast<size_t>(index)];
}

std::string CQdMessageList::Text() const {
  std::string out;
  // Every message, the last included, ends with CRLF.
  for (const auto& m : messages_) out += m + "\r\n";
  return out;
}

const ClassInfo* CQdMessageList::Class() const {
  static const ClassInfo info =
      ClassBuilder<CQdMessageList, HostConversions>("CQdMessageList")
          .Method("Add", &CQdMessageList::Add)
          .Get("Count", &CQdMessageList::Count)
          .Get("Item", [](CQdMessageList& l, Args a) { return Variant(l.Item(a[0].ToLong())); }, {1, 1})
          .Default()
          .Method("Clear", &CQdMessageList::Clear)
          .Get("Text", &CQdMessageList::Text)
          .Build();
  return &info;
}

CQdMessageList& MessageList() {
  // Each thread has its own list, so messages never cross threads.
  thread_local Ref<CQdMessageList> list = MakeRef<CQdMessageList>();
  return *list;
}

}  // namespace qd
