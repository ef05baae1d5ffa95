#include "tools/qdsql/row_writer.h"

#include <cmath>

#include <nlohmann/json.hpp>

#include "platform/automation/utf8.h"

namespace qd::qdsql {

namespace {

std::vector<std::string> ColumnNames(const ado::Recordset& rows) {
  std::vector<std::string> names;
  for (int i = 0; i < rows.FieldCount(); ++i) names.push_back(rows.Column(i).name);
  return names;
}

std::string CsvField(const std::string& text) {
  if (text.find_first_of(",\"\r\n") == std::string::npos) return text;
  std::string out = "\"";
  for (char c : text) out += c == '"' ? std::string("\"\"") : std::string(1, c);
  return out + "\"";
}

nlohmann::ordered_json JsonValue(const Variant& value) {
  if (value.IsNull() || value.IsEmpty()) return nullptr;
  if (value.IsBoolean()) return value.IsTrue();
  if (value.IsNumericType() && !value.IsDate()) {
    double d = value.ToDouble();
    if (std::trunc(d) == d && std::fabs(d) < 9.0e15) return static_cast<int64_t>(d);
    return d;
  }
  return value.ToString();
}

void WriteCsv(ado::Recordset& rows, std::ostream& out) {
  std::vector<std::string> names = ColumnNames(rows);
  // RFC 4180: CRLF ends every record.
  for (size_t i = 0; i < names.size(); ++i) out << (i ? "," : "") << CsvField(names[i]);
  out << "\r\n";
  for (; !rows.Eof(); rows.MoveNext()) {
    for (int i = 0; i < rows.FieldCount(); ++i) {
      Variant value = rows.Value(i);
      out << (i ? "," : "") << (value.IsNull() ? std::string() : CsvField(value.ToString()));
    }
    out << "\r\n";
  }
}

void WriteJson(ado::Recordset& rows, std::ostream& out) {
  std::vector<std::string> names = ColumnNames(rows);
  nlohmann::ordered_json result = nlohmann::ordered_json::array();
  for (; !rows.Eof(); rows.MoveNext()) {
    nlohmann::ordered_json row = nlohmann::ordered_json::object();
    for (int i = 0; i < rows.FieldCount(); ++i) row[names[i]] = JsonValue(rows.Value(i));
    result.push_back(std::move(row));
  }
  out << result.dump(2) << "\n";
}

}  // namespace

bool ParseRowFormat(const std::string& text, RowFormat& format) {
  if (text == "table") format = RowFormat::Table;
  else if (text == "csv") format = RowFormat::Csv;
  else if (text == "json") format = RowFormat::Json;
  else return false;
  return true;
}

void WriteTable(const std::vector<std::string>& header, const std::vector<std::vector<std::string>>& cells,
                std::ostream& out) {
  std::vector<size_t> widths;
  for (const std::string& name : header) widths.push_back(utf8::CharCount(name));
  for (const auto& row : cells)
    for (size_t i = 0; i < row.size() && i < widths.size(); ++i)
      widths[i] = std::max(widths[i], utf8::CharCount(row[i]));
  auto line = [&](const std::vector<std::string>& texts) {
    std::string text;
    for (size_t i = 0; i < widths.size(); ++i) {
      std::string cell = i < texts.size() ? texts[i] : std::string();
      if (i) text += " | ";
      text += cell;
      if (i + 1 < widths.size()) text.append(widths[i] - utf8::CharCount(cell), ' ');
    }
    out << text << "\n";
  };
  line(header);
  std::string rule;
  for (size_t i = 0; i < widths.size(); ++i) rule += (i ? "-+-" : "") + std::string(widths[i], '-');
  out << rule << "\n";
  for (const auto& row : cells) line(row);
}

void WriteRows(ado::Recordset& rows, RowFormat format, std::ostream& out) {
  if (!rows.Eof() || !rows.Bof()) rows.MoveFirst();
  if (format == RowFormat::Csv) return WriteCsv(rows, out);
  if (format == RowFormat::Json) return WriteJson(rows, out);
  std::vector<std::vector<std::string>> cells;
  for (; !rows.Eof(); rows.MoveNext()) {
    std::vector<std::string> row;
    for (int i = 0; i < rows.FieldCount(); ++i) {
      Variant value = rows.Value(i);
      row.push_back(value.IsNull() ? "NULL" : value.ToString());
    }
    cells.push_back(std::move(row));
  }
  WriteTable(ColumnNames(rows), cells, out);
  out << "(" << cells.size() << (cells.size() == 1 ? " row)" : " rows)") << "\n";
}

}  // namespace qd::qdsql
