#pragma once
// QueryHost: the query library used the way the product's services use it.
// One engine per query: Initialize; GetFrom with the IDs of the SELECT, then
// those the condition collection reports, then the sort columns; GetSelect,
// GetWhere, GetOrderBy; the four texts into a CQdSQLStatement; GetSQL.

#include <string>

#include "host/project.h"
#include "platform/ado/recordset.h"
#include "tools/qdsql/query_file.h"

namespace qd::qdsql {

class QueryHost {
 public:
  // Takes an opened project; the macro collection is set up on first use.
  // Raises DatabaseError when a SQLite store's database file is missing
  // (SQLite would silently create an empty one).
  QueryHost(Ref<CQdProject> project, std::string projectFile);
  ~QueryHost();

  // The statement text of a query. Raises InputError for a field ID the
  // project does not define.
  std::string BuildSQL(const QueryFile& query);
  // Runs a statement on the executer data store; raises DatabaseError.
  Ref<ado::Recordset> Run(const std::string& sql);

  // The project's macro collection (null when the project has no definition
  // store); raises DatabaseError when the macro table cannot be read.
  Ref<Object> Macros();

 private:
  Ref<CQdProject> project_;
  std::string projectFile_;
  Ref<Object> macros_;
  bool macrosLoaded_ = false;
};

}  // namespace qd::qdsql
