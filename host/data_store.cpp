#include "host/data_store.h"

#include <memory>
#include <vector>

#include "host/postgres_statement.h"
#include "host/utilities.h"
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
  if (!connection_) connection_ = MakeRef<ado::Connection>();
  if (mode == brnDSEnsureOpenConnection && connection_->State() != ado::adStateOpen) {
    if (ConnectionString.empty())
      RaiseError(err::InvalidProcedureCall, "CQdDataStore",
                 "Data store " + std::to_string(DSType) + " has no connection string");
    connection_->Open(ConnectionString);
    // PostgreSQL: the store is a schema of the database; its own tables are
    // named without the schema, so the session looks them up there first.
    if (ProviderType == brnProviderPostgreSQL) {
      std::string schema;
      for (char c : DatabaseName) {
        if (c == '"') schema += '"';
        schema += c;
      }
      connection_->SetStatementRewriter({});
      try {
        connection_->Execute("SET search_path TO \"" + schema + "\", public");
        // Statements written for SQL Server (the host's, the macro scripts') reach
        // the store's mixed-case names; see PostgresStatement.
        auto names = std::make_shared<const PostgresNames>(ReadPostgresNames(*connection_));
        connection_->SetStatementRewriter([names](const std::string& sql) { return PostgresStatement(sql, *names); });
      } catch (...) {
        // Not left open half set up: the next call opens it afresh.
        connection_->SetStatementRewriter({});
        connection_->Close();
        throw;
      }
    }
  }
  return connection_;
}

void CQdDataStore::CloseConnection() {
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

void CQdDataStoreCollection::Add(Ref<CQdDataStore> store) {
  if (!store) RaiseError(err::ObjectRequired);
  int32_t type = store->DSType;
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
  return store;
}

Variant CQdDataStoreCollection::Keys() const {
  std::vector<Variant> keys;
  for (const auto& [type, store] : stores_) keys.emplace_back(type);
  return Variant(SafeArray::FromVector(std::move(keys)));
}

Ref<Enumerator> CQdDataStoreCollection::NewEnum() {
  std::vector<Variant> items;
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
