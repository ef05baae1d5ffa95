#pragma once
// The rows of a result, written as an aligned table, CSV (RFC 4180, NULL as
// an empty field) or a JSON array of objects keyed by column alias. Each row is
// written as it is read, so a forward-only recordset streams: CSV and JSON
// hold one row, the table the first kTableWindow rows that size its columns.
// CSV and JSON write dates and times in ISO 8601; the table in the display form.

#include <ostream>
#include <string>
#include <vector>

#include "platform/ado/recordset.h"

namespace qd::qdsql {

enum class RowFormat { Table, Csv, Json };

// "table", "csv" or "json"; false for anything else.
bool ParseRowFormat(const std::string& text, RowFormat& format);

// Rows of a table whose cells set the column widths; a longer cell after them
// widens only its own line.
inline constexpr size_t kTableWindow = 1000;

// Writes every row from the recordset's current one on.
void WriteRows(ado::Recordset& rows, RowFormat format, std::ostream& out);

// The JSON keys of a result's columns: the aliases, a repeated one with "_2",
// "_3", ... added so that no column is lost.
std::vector<std::string> UniqueKeys(const std::vector<std::string>& names);

// An aligned table of texts with a header line (also used for the field and
// macro listings). An empty cell list writes the header alone.
void WriteTable(const std::vector<std::string>& header, const std::vector<std::vector<std::string>>& cells,
                std::ostream& out);

}  // namespace qd::qdsql
