#pragma once
// basQueryEngine: naming helpers shared by the clause builders and the
// expression solver.

#include <cstdint>
#include <optional>
#include <string>

#include "host/data_store.h"
#include "qdsql10/sql/sql_field.h"

namespace qd::basQueryEngine {

// The bracketed column reference of a field: [table alias or table].[column],
// the values table's text column for a single-choice field shown by value, and,
// with fFormat, wrapped for the provider (CQdSQLWhereHelper::FormatColumn).
// A failure is logged (".GetDtsFieldName, FieldAlias:...") and raised again.
std::string GetDtsFieldName(const CQdSQLField& oField, int32_t lngProviderType, bool fChoiceFieldsByValue, bool fFormat,
                            const CQdDataStore* oExecuterDS);

// The name under which a table of data store lngDSType is linked into a Jet
// store: T, or T + "_" + type for stores other than 8, 16, 32, 64 and the
// executer's own (always with the suffix when JetLinkByDS is "1").
std::string GetDtsTableName(const std::string& strTableName, int32_t lngDSType, const CQdDataStore* oExecuterDS);

// True when the global setting Options/JetLinkByDS is exactly "1"; read once
// per thread.
bool UseSpecialAlias();

// The table name without a data-store suffix or instance number of one or two
// characters ("tblDts_5" gives "[tblDts]"); other names unchanged.
std::string GetBaseTableName(const std::string& strTableName);

// Sets (or, with nullopt, forgets) the thread's JetLinkByDS text (tests).
void SetJetLinkByDSForTesting(std::optional<std::string> value);

}  // namespace qd::basQueryEngine
