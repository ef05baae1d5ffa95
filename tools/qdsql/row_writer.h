#pragma once
// The rows of a result, written as an aligned table, CSV (RFC 4180, NULL as
// an empty field) or a JSON array of objects keyed by column alias.

#include <ostream>
#include <string>
#include <vector>

#include "platform/ado/recordset.h"

namespace qd::qdsql {

enum class RowFormat { Table, Csv, Json };

// "table", "csv" or "json"; false for anything else.
bool ParseRowFormat(const std::string& text, RowFormat& format);

// Writes every row from the recordset's first on.
void WriteRows(ado::Recordset& rows, RowFormat format, std::ostream& out);

// An aligned table of texts with a header line (also used for the field and
// macro listings). An empty cell list writes the header alone.
void WriteTable(const std::vector<std::string>& header, const std::vector<std::vector<std::string>>& cells,
                std::ostream& out);

}  // namespace qd::qdsql
