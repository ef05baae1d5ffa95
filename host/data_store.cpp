/*
 * CQdDataStore keeps one project database's connection settings and a single ADO connection that
 * it creates on first use and hands back on later calls. GetConnection opens that connection on
 * demand; for PostgreSQL it also sets the session's search_path and installs a rewriter for SQL
 * Server-style statements. CQdDataStoreCollection maps DSType numbers to stores and sets each
 * store's collection_ back-pointer, which PostgresSearchPath reads to find sibling stores. Add and
 * the destructor clear that pointer whenever the collection lets a store go.
 */
#include "host/data_store.h"

#include <algorithm>
#include <array>
#include <memory>
#include <optional>
#include <stdexcept>
#include <vector>

#include "base/text_compare.h"
#include "host/postgres_statement.h"
#include "host/utilities.h"
#include "platform/ado/connection_string.h"
#include "platform/automation/safe_array.h"

namespace qd {

CQdDataStore::CQdDataStore(int32_t dsType, int32_t providerType, std::string serverName, std::string databaseName,
                           std::string connectionString)
    : DSType(dsType),
      ProviderType(providerType),
      ServerName(std::move(serverName)),
      DatabaseName(std::move(databaseName)),
      ConnectionString(std::move(connectionString)) {}

Ref<ado::Connection> CQdDataStore::GetConnection(int32_t mode) {
  // The connection object is made once and kept, even when a later Open fails, so every caller
  // shares the same object.
  if (!connection_) connection_ = MakeRef<ado::Connection>();
  // With any other mode the kept connection is returned as it is, possibly closed.
  if (mode == brnDSEnsureOpenConnection && connection_->State() != ado::adStateOpen) {
    if (ConnectionString.empty())
      RaiseError(err::InvalidProcedureCall, "CQdDataStore",
                 "Data store " + std::to_string(DSType) + " has no connection string");
    connection_->Open(ConnectionString);
    // PostgreSQL: the store is a schema of the database; its own tables are
    // named without the schema, so the session looks them up there first, then
    // in the project's other stores of the database (see PostgresSearchPath).
    if (ProviderType == brnProviderPostgreSQL) {
      // Clearing the rewriter first sends the SET and the catalog query below verbatim, including
      // any rewriter left from an earlier open.
      connection_->SetStatementRewriter({});
      try {
        std::string searchPath;
        for (const std::string& schema : PostgresSearchPath()) {
          if (schema.find('\0') != std::string::npos)
            RaiseError(err::InvalidProcedureCall, "CQdDataStore",
                       "The DatabaseName of a data store holds a NUL character");
          // Each schema is double-quoted with inner quotes doubled: the schemas A and my"db give
          // "A", "my""db".
          searchPath += searchPath.empty() ? "\"" : ", \"";
          for (char c : schema) {
            if (c == '"') searchPath += '"';
            searchPath += c;
          }
          searchPath += '"';
        }
        // The schemas {A, B} give SET search_path TO "A", "B", public.
        connection_->Execute("SET search_path TO " + searchPath + ", public");
        // Statements written for SQL Server (the host's, the macro scripts') reach
        // the store's mixed-case names; see PostgresStatement.
        auto names = std::make_shared<const PostgresNames>(ReadPostgresNames(*connection_));
        // The names are read once, when the connection opens, and the lambda shares that fixed
        // set, so mixed-case tables created later are not quoted until the connection is reopened.
        connection_->SetStatementRewriter([names](const std::string& sql) { return PostgresStatement(sql, *names); });
      } catch (...) {
        // Not left open half set up: the next call opens it afresh.
        connection_->SetStatementRewriter({});
        // Rethrowing after Close leaves the connection closed, so the next ensure-open call
        // repeats the whole setup.
        connection_->Close();
        throw;
      }
    }
  }
  return connection_;
}

namespace {

// Server, port and database of a PostgreSQL connection string, in the keys the
// data-access layer reads them from; nothing when the string does not parse.
std::optional<std::array<std::string, 3>> PostgresDatabaseOf(const std::string& connectionString) {
  // Only std::invalid_argument is turned into nullopt; other exceptions propagate.
  try {
    const ado::ConnectionString cs = ado::ConnectionString::parse(connectionString);
    std::string server;
    // A later key overrides an earlier one: with both "Data Source" and "Server" present, Server's
    // value is used.
    for (const char* key : {"Data Source", "Server", "Address"})
      if (auto value = cs.get(key)) server = *value;
    std::string database;
    for (const char* key : {"Initial Catalog", "Database"})
      if (auto value = cs.get(key)) database = *value;
    // Only the server is case-folded; port (empty when missing) and database compare exactly as
    // written.
    return std::array<std::string, 3>{FoldCase(server), cs.getOr("Port", ""), database};
  } catch (const std::invalid_argument&) {
    return std::nullopt;
  }
}

}  // namespace

std::vector<std::string> CQdDataStore::PostgresSearchPath() const {
  // The store's own schema always comes first, even when no collection or no parsable connection
  // string is there.
  std::vector<std::string> schemas = {DatabaseName};
  if (!collection_) return schemas;
  const auto database = PostgresDatabaseOf(ConnectionString);
  if (!database) return schemas;
  Variant keys = collection_->Keys();
  // Keys are ascending, so sibling schemas follow in DSType order.
  for (const Variant& key : keys.AsArray()->Elements()) {
    const CQdDataStore* other = collection_->Find(key.ToLong());
    // Skips itself, non-PostgreSQL stores, stores whose server/port/database differ or do not
    // parse (nullopt never equals a parsed value), and schema names already listed.
    if (!other || other == this || other->ProviderType != brnProviderPostgreSQL ||
        PostgresDatabaseOf(other->ConnectionString) != database ||
        std::find(schemas.begin(), schemas.end(), other->DatabaseName) != schemas.end())
      continue;
    schemas.push_back(other->DatabaseName);
  }
  return schemas;
}

void CQdDataStore::CloseConnection() {
  // After Close the reference is dropped, so the next GetConnection builds a new Connection
  // object; holders of the old reference keep theirs.
  if (connection_ && connection_->State() == ado::adStateOpen) connection_->Close();
  connection_.reset();
}

const ClassInfo* CQdDataStore::Class() const {
  static const ClassInfo info =
      ClassBuilder<CQdDataStore, HostConversions>("CQdDataStore")
          .Property("DSType", &CQdDataStore::DSType, [](CQdDataStore& s, const Variant& v) { s.DSType = v.ToLong(); })
          .Property("ProviderType", &CQdDataStore::ProviderType,
                    [](CQdDataStore& s, const Variant& v) { s.ProviderType = v.ToLong(); })
          .Property("ServerName", &CQdDataStore::ServerName)
          .Property("DatabaseName", &CQdDataStore::DatabaseName)
          .Property("ConnectionString", &CQdDataStore::ConnectionString)
          .Get("GeneralProviderType", &CQdDataStore::GeneralProviderType)
          .Method("GetConnection",
                  [](CQdDataStore& s, Args a) { return Variant(s.GetConnection(a.Has(0) ? a[0].ToLong() : 1)); },
                  {0, 1})
          .Method("CloseConnection", &CQdDataStore::CloseConnection)
          .Build();
  return &info;
}

CQdDataStoreCollection::~CQdDataStoreCollection() {
  // Only stores still pointing here are cleared, so a store held elsewhere does not keep a
  // dangling pointer.
  for (auto& [type, store] : stores_)
    if (store->collection_ == this) store->collection_ = nullptr;
}

void CQdDataStoreCollection::Add(Ref<CQdDataStore> store) {
  if (!store) RaiseError(err::ObjectRequired);
  // The key is DSType at the time of adding; changing DSType later does not move the store.
  int32_t type = store->DSType;
  auto it = stores_.find(type);
  // A replaced store of the same type loses its back-pointer, so it no longer lists this
  // collection's siblings.
  if (it != stores_.end() && it->second->collection_ == this) it->second->collection_ = nullptr;
  store->collection_ = this;
  stores_[type] = std::move(store);
}

CQdDataStore* CQdDataStoreCollection::Find(int32_t dsType) const {
  auto it = stores_.find(dsType);
  return it == stores_.end() ? nullptr : it->second.get();
}

Ref<CQdDataStore> CQdDataStoreCollection::Item(int32_t dsType) const {
  CQdDataStore* store = Find(dsType);
  if (!store)
    RaiseError(err::InvalidProcedureCall, "CQdDataStoreCollection",
               "The project has no data store of type " + std::to_string(dsType));
  // Callers that expect a missing type should use Find or Exists, which do not raise.
  return store;
}

Variant CQdDataStoreCollection::Keys() const {
  std::vector<Variant> keys;
  // std::map ordering makes the array ascending by type.
  for (const auto& [type, store] : stores_) keys.emplace_back(type);
  return Variant(SafeArray::FromVector(std::move(keys)));
}

Ref<Enumerator> CQdDataStoreCollection::NewEnum() {
  std::vector<Variant> items;
  // The enumerator walks a snapshot taken now, in type order.
  for (const auto& [type, store] : stores_) items.emplace_back(store);
  return MakeRef<VectorEnumerator>(std::move(items));
}

const ClassInfo* CQdDataStoreCollection::Class() const {
  static const ClassInfo info =
      ClassBuilder<CQdDataStoreCollection>("CQdDataStoreCollection")
          .Get("Item", &CQdDataStoreCollection::Item)
          .Default()
          .Get("Count", &CQdDataStoreCollection::Count)
          .Method("Exists", &CQdDataStoreCollection::Exists)
          .Get("Keys", &CQdDataStoreCollection::Keys)
          .Method("Add", [](CQdDataStoreCollection& c, Args a) { c.Add(RefCast<CQdDataStore>(a[0].ToObject())); },
                  {1, 1})
          .Build();
  return &info;
}

}  // namespace qd
