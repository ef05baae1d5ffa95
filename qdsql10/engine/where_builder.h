#pragma once
// The WHERE builder: GetWhere of the engine loads the query definition (a
// recordset of condition rows or a CQdExpressionCol) and hands it to
// CQdSQLEngine::GetWhereFromExpressions, which solves each condition and
// places parentheses and connectors.

#include <string>

#include "platform/automation/variant.h"

namespace qd {

class CQdSQLEngine;

// The body of CQdSQLEngine::GetWhere: "" with an error report when the query
// definition is neither a recordset nor a condition collection.
std::string BuildWhereClause(CQdSQLEngine& engine, const Variant& QueryDefinition, const Variant& lngDtsRecordID,
                             const Variant& recRevisionHistory);

}  // namespace qd
