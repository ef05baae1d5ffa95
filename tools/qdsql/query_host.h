#pragma once
// QueryHost: the query library used the way the product's services use it.
// One engine per query: Initialize; GetFrom with the IDs of the SELECT, then
// those the condition collection reports, then the sort columns; GetSelect,
// GetWhere, GetOrderBy; the four texts into a CQdSQLStatement; GetSQL.

#include <optional>
#include <set>
#include <string>
#include <vector>

#include "host/project.h"
#include "platform/ado/recordset.h"
#include "tools/qdsql/query_file.h"

namespace qd::qdsql {

class QueryHost {
 public:
  // Takes an opened project; the macro collection is set up on first use,
  // with `user` (when given) as the application user.
  // Raises DatabaseError when a SQLite store's database file is missing
  // (SQLite would silently create an empty one).
  // With `writeNothing` the macro scripts missing from the project's macro
  // folder are written into a temporary folder, removed with the host.
  QueryHost(Ref<CQdProject> project, std::string projectFile, std::optional<std::string> user = std::nullopt,
            bool writeNothing = false);
  ~QueryHost();

  // The statement text of a query. Raises InputError for a field ID the
  // project does not define. `warnings` receives a line for each error or
  // warning the library logged while building it (a condition that fails
  // closed, a macro that failed, ...), for a `<...>` value that names no
  // macro and for a sort criteria word the library does not know; each line
  // names the query file and, where there is one, the condition row.
  // Only what changes the rows is a warning; the library's other reports go to
  // `notes` (and to the application log).
  std::string BuildSQL(const QueryFile& query, std::vector<std::string>& warnings, std::vector<std::string>& notes);
  // The field IDs whose parameter tags the last statement's conditions hold.
  const std::set<std::string>& UsedParameters() const { return usedParameters_; }
  const Ref<CQdProject>& Project() const { return project_; }
  // The field IDs of the last statement: SELECT, conditions, sorting.
  const std::vector<int32_t>& FieldSet() const { return fieldSet_; }
  // Whether the users store (DSType 16) has a user of that logon name, as the
  // current-user macros look it up; "" when it has, else why not.
  std::string FindUser(const std::string& logonName);
  // Runs a statement on the executer data store; raises DatabaseError. The
  // rows come forward-only, one at a time, as they are read.
  // A missing column or table names the fields it concerns and `queryFile`.
  Ref<ado::Recordset> Run(const std::string& sql, const std::string& queryFile);

  // The project's macro collection (null when the project has no definition
  // store); raises DatabaseError when the macro table cannot be read.
  Ref<Object> Macros();

 private:
  Ref<CQdProject> project_;
  std::string projectFile_;
  std::optional<std::string> user_;
  Ref<Object> macros_;
  bool macrosLoaded_ = false;
  bool writeNothing_ = false;
  std::string scratchFolder_;
  std::set<std::string> usedParameters_;
  std::vector<int32_t> fieldSet_;
};

}  // namespace qd::qdsql
