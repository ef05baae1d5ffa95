#pragma once
// The place of the WHERE builder. The condition library installs the function
// that turns a query definition into the WHERE text; until it does, GetWhere
// of the engine reports that it has no condition collection and gives "".

#include <string>

#include "platform/automation/variant.h"

namespace qd {

class CQdSQLEngine;

using WhereClauseBuilder = std::string (*)(CQdSQLEngine& engine, const Variant& QueryDefinition,
                                           const Variant& lngDtsRecordID, const Variant& recRevisionHistory);

// Installs (or, with null, removes) the builder for the whole process.
void SetWhereClauseBuilder(WhereClauseBuilder builder) noexcept;
WhereClauseBuilder GetWhereClauseBuilder() noexcept;

}  // namespace qd
