/*
 * Checks that the database files of SQLite stores exist and attaches the executer's fellow SQLite
 * stores to its connection. ExistingDatabaseFile takes the Data Source of a store's connection
 * string and maps it through dataSourceHostPath. It raises DatabaseError when that file is absent,
 * except for ":memory:" and "file:" sources. RequireDatabaseFile treats a store as SQLite by
 * provider type or by its Provider key, whereas AttachDataStores goes by provider type alone.
 * Errors from the connection come back as DatabaseError, prefixed with Describe's name for the
 * store.
 */
#include "tools/qdsql/sqlite_attach.h"

#include <filesystem>

#include "base/text_compare.h"
#include "platform/ado/connection_string.h"
#include "platform/ado/data_source_path.h"
#include "platform/automation/error.h"
#include "platform/automation/safe_array.h"
#include "tools/qdsql/input_error.h"

namespace qd::qdsql {

namespace {

std::string QuoteLiteral(const std::string& text) {
  std::string out = "'";
  // Single quotes are doubled, so O'Brien becomes 'O''Brien'.
  for (char c : text) out += c == '\'' ? std::string("''") : std::string(1, c);
  return out + "'";
}

std::string QuoteIdentifier(const std::string& name) {
  std::string out = "\"";
  // Double quotes are doubled, so a schema name holding one stays a single identifier.
  for (char c : name) out += c == '"' ? std::string("\"\"") : std::string(1, c);
  return out + "\"";
}

// The database file of a SQLite store; a missing file is an error (SQLite
// would create an empty database in its place).
std::string ExistingDatabaseFile(const CQdDataStore& store, const std::string& where) {
  std::string source;
  try {
    source = ado::ConnectionString::parse(store.ConnectionString).getOr("Data Source", "");
  } catch (const std::invalid_argument& e) {
    // A connection string that does not parse is reported against the store named in `where`.
    throw DatabaseError(where + ": " + e.what());
  }
  if (source.empty()) throw DatabaseError(where + ": the connection string has no Data Source");
  std::string path = ado::dataSourceHostPath(source);
  // ":memory:" and "file:" URIs are not checked against the file system.
  if (path != ":memory:" && path.rfind("file:", 0) != 0 && !std::filesystem::exists(path))
    throw DatabaseError(where + ": database file not found: " + path);
  return path;
}

std::string Describe(const CQdDataStore& store) {
  // Gives, for example, "data store 5 (Sales)".
  return "data store " + std::to_string(store.DSType) + " (" + store.DatabaseName + ")";
}

}  // namespace

void RequireDatabaseFile(const CQdDataStore& store) {
  // A store counts as SQLite when its provider type is 3 or its Provider key equals SQLite
  // ignoring case.
  bool sqlite = store.ProviderType == kProviderSQLite;
  try {
    sqlite =
        sqlite || EqualsNoCase(ado::ConnectionString::parse(store.ConnectionString).getOr("Provider", ""), "SQLite");
  } catch (const std::invalid_argument&) {
    // Reported when the store is opened.
  }
  // The path is discarded; only the raise matters here.
  if (sqlite) ExistingDatabaseFile(store, Describe(store));
}

void RequireDatabaseFiles(CQdProject& project) {
  Variant keys = project.DataStores()->Keys();
  for (const Variant& key : keys.AsArray()->Elements())
    if (CQdDataStore* store = project.DataStores()->Find(key.ToLong())) RequireDatabaseFile(*store);
}

void AttachDataStores(CQdProject& project) {
  Ref<CQdDataStore> executer = project.Executer();
  // A non-SQLite executer gets no check and no attachments.
  if (executer->ProviderType != kProviderSQLite) return;
  Ref<ado::Connection> connection;
  try {
    ExistingDatabaseFile(*executer, Describe(*executer));
    connection = executer->GetConnection(brnDSEnsureOpenConnection);
    // SQLite reads the file on first use: a broken file shows here, not as a
    // failure of the stores attached to it.
    connection->Execute("SELECT count(*) FROM sqlite_master");
  } catch (const AutomationError& e) {
    // Missing-file, open and first-read failures of the executer are all reported under its own
    // name.
    throw DatabaseError(Describe(*executer) + ": " + e.info().description);
  }
  Variant keys = project.DataStores()->Keys();
  for (const Variant& key : keys.AsArray()->Elements()) {
    CQdDataStore* store = project.DataStores()->Find(key.ToLong());
    // Skips missing stores, the executer itself and non-SQLite stores.
    if (!store || store == executer.get() || store->ProviderType != kProviderSQLite) continue;
    std::string where = Describe(*store);
    try {
      std::string file = ExistingDatabaseFile(*store, where);
      // Attaching an already attached name fails; a second host call finds it there.
      auto attached =
          connection->Execute("SELECT 1 FROM pragma_database_list WHERE name = " + QuoteLiteral(store->DatabaseName));
      if (!attached->Eof()) continue;
      // The path is quoted as a string literal and the name as an identifier, each by its own
      // rule.
      connection->Execute("ATTACH DATABASE " + QuoteLiteral(file) + " AS " + QuoteIdentifier(store->DatabaseName));
    } catch (const AutomationError& e) {
      throw DatabaseError(where + ": " + e.info().description);
    }
  }
}

}  // namespace qd::qdsql
