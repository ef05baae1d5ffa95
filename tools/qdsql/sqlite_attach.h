#pragma once
// SQLite data stores (provider type 3) reach each other's tables as
// [DatabaseName].[Table]: every other SQLite store of the project is attached
// to the executer's connection under its DatabaseName.

#include "host/project.h"

namespace qd::qdsql {

inline constexpr int32_t kProviderSQLite = 3;

// Raises DatabaseError when the database file of a SQLite store (by provider
// type or by connection string) does not exist.
void RequireDatabaseFile(const CQdDataStore& store);
// The same for every store of the project.
void RequireDatabaseFiles(CQdProject& project);

// Attaches the project's other SQLite stores to the executer's open connection
// (once per schema name). Raises DatabaseError naming the store at fault.
void AttachDataStores(CQdProject& project);

}  // namespace qd::qdsql
