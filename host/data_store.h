#pragma once
// CQdDataStore: one database of a project, identified by its data-store type
// number; CQdDataStoreCollection: the project's data stores by type.

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "platform/ado/connection.h"
#include "platform/automation/object.h"

namespace qd {

class CQdDataStoreCollection;

// Data-store type numbers the query library knows by name.
enum brnDataStoreType : int32_t {
  brnLicenses = 8,
  brnUsers = 16,
  brnDat = 32,
  brnDef = 64,
  brnWebViews = 256,
};

// Provider types: how a store is reached and which SQL dialect it speaks.
enum brnProviderType : int32_t {
  brnProviderJet = 1,
  brnProviderSQLServer = 2,
  // Extension: SQLite, the embedded default. Formatted like any provider
  // other than Jet and SQL Server; the other stores of a project are attached
  // to the executer's connection under their DatabaseName.
  brnProviderSQLite = 3,
  // Extension: PostgreSQL through its ODBC driver. Each store of a project is
  // a schema (its DatabaseName) of one database; identifiers are double-quoted.
  brnProviderPostgreSQL = 4,
};

// Argument of GetConnection: hand back an open connection.
inline constexpr int32_t brnDSEnsureOpenConnection = 1;

class CQdDataStore : public Object {
 public:
  CQdDataStore() = default;
  CQdDataStore(int32_t dsType, int32_t providerType, std::string serverName, std::string databaseName,
               std::string connectionString = {});
  const ClassInfo* Class() const override;

  int32_t DSType = 0;
  int32_t ProviderType = 0;
  std::string ServerName;
  std::string DatabaseName;
  // ADO connection string (Provider=SQLite;Data Source=... or an ODBC string).
  std::string ConnectionString;

  // The provider type as the host's general enumeration gives it (same numbers).
  int32_t GeneralProviderType() const noexcept { return ProviderType; }

  // The store's connection; with brnDSEnsureOpenConnection it is opened when it
  // is not open yet. The store keeps it for later calls.
  Ref<ado::Connection> GetConnection(int32_t mode = brnDSEnsureOpenConnection);
  // Closes the kept connection.
  void CloseConnection();

 private:
  friend class CQdDataStoreCollection;
  // PostgreSQL: the schemas of the session's search_path, this store's first,
  // then those of the collection's other PostgreSQL stores on the same server
  // and database (so that bare names reach their tables, as the stores
  // attached to a SQLite connection do), then public.
  std::vector<std::string> PostgresSearchPath() const;

  Ref<ado::Connection> connection_;
  // The collection the store was last added to (cleared when it lets the
  // store go or ends): the project's, whose other stores the search_path lists.
  const CQdDataStoreCollection* collection_ = nullptr;
};

class CQdDataStoreCollection : public Object {
 public:
  CQdDataStoreCollection() = default;
  CQdDataStoreCollection(const CQdDataStoreCollection&) = delete;
  CQdDataStoreCollection& operator=(const CQdDataStoreCollection&) = delete;
  ~CQdDataStoreCollection() override;
  const ClassInfo* Class() const override;
  Ref<Enumerator> NewEnum() override;

  // Adds or replaces the store of its DSType.
  void Add(Ref<CQdDataStore> store);
  // The store of that type; raises 5 "Invalid procedure call or argument" when
  // the project has none.
  Ref<CQdDataStore> Item(int32_t dsType) const;
  // The store of that type or null.
  CQdDataStore* Find(int32_t dsType) const;
  bool Exists(int32_t dsType) const { return Find(dsType) != nullptr; }
  int32_t Count() const noexcept { return static_cast<int32_t>(stores_.size()); }
  // Array of the type numbers, ascending.
  Variant Keys() const;

 private:
  std::map<int32_t, Ref<CQdDataStore>> stores_;
};

}  // namespace qd
