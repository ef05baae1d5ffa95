#pragma once
// qdsql check: what in a project cannot work, found by opening every data
// store and looking for the tables and columns the fields name.

#include <string>
#include <vector>

#include "host/project.h"

namespace qd::qdsql {

// Refuses (InputError) a project with a field that cannot work whatever the
// databases hold: a TableDSType or ValueTableDSType that no store has, or a
// LinkDefinition that is not "left;right" steps joined by "|" ("a,b"). The
// message names the field as Fields[i] (its place in the project) and its ID.
void RequireSoundFields(CQdProject& project, const std::string& projectFile);

// One line per problem, each naming the project file and the store, field or
// table at fault: a store that cannot be opened (or whose SQLite file is
// missing), a field's table or column that its store does not have, a values
// table or its ID and name columns, a link column, a LinkFieldID that names
// no field, and the macro table tblMacros (tName, tFunctionName, nType) of the
// definition store. Empty when nothing is wrong.
std::vector<std::string> CheckProject(CQdProject& project, const std::string& projectFile);

// One line per join of the query's fields (`fieldSet`: those of the SELECT,
// the conditions and the sorting) that starts from "table.column" of a table
// no field of the set brings into the statement (the database would refuse
// the column).
std::vector<std::string> CheckJoinPaths(CQdProject& project, const std::vector<int32_t>& fieldSet,
                                        const std::string& queryFile);

}  // namespace qd::qdsql
