/*
 * WriteRows picks one of three writers by format. Each one advances the recordset with MoveNext
 * until Eof, so the caller's recordset ends consumed. CSV and JSON turn each record into text as
 * it is read; CSV gathers records into blocks of about 64 KB. The table first reads up to
 * kTableWindow rows so that TableWriter can fix its column widths from the header and those rows,
 * then prints the rest at those widths. WriteTable reuses TableWriter for cell lists already held
 * in memory.
 */
#include "tools/qdsql/row_writer.h"

#include <charconv>
#include <cmath>
#include <set>

#include <nlohmann/json.hpp>

#include "platform/ado/field_value.h"
#include "platform/automation/utf8.h"

namespace qd::qdsql {

namespace {

// The column aliases in recordset order; they serve as the table header and as the source of the
// JSON keys.
std::vector<std::string> ColumnNames(const ado::Recordset& rows) {
  std::vector<std::string> names;
  for (int i = 0; i < rows.FieldCount(); ++i) names.push_back(rows.Column(i).name);
  return names;
}

// Only a comma, a double quote, CR or LF forces quotes; leading or trailing spaces go out bare.
bool NeedsCsvQuotes(std::string_view text) {
  for (char c : text)
    if (c == ',' || c == '"' || c == '\r' || c == '\n') return true;
  return false;
}

void AppendCsvField(std::string& line, std::string_view text) {
  // One pass over the text (find_first_of would search the four marks for every character).
  if (!NeedsCsvQuotes(text)) {
    line += text;
    return;
  }
  line += '"';
  for (char c : text) {
    // Each embedded quote is doubled, so a"b is written as "a""b".
    if (c == '"') line += '"';
    line += c;
  }
  line += '"';
}

// ISO 8601: a date column gives the date, a time column the time, any other both.
std::string IsoText(const Variant& value, int adoType) {
  // In an ISO 8601 date-time text the first 10 characters are the date, and index 11 on is the
  // time past the "T".
  std::string iso = ado::formatIsoDateTime(value.AsDate());
  if (adoType == ado::adDBDate) return iso.substr(0, 10);
  if (adoType == ado::adDBTime) return iso.substr(11);
  return iso;
}

nlohmann::ordered_json JsonValue(const Variant& value, int adoType) {
  // Null and Empty both become JSON null.
  if (value.IsNull() || value.IsEmpty()) return nullptr;
  if (value.IsBoolean()) return value.IsTrue();
  if (value.IsDate()) return IsoText(value, adoType);
  if (value.IsNumericType()) {
    double d = value.ToDouble();
    // A whole number below 9e15 in magnitude is written as a JSON integer, so 42.0 gives 42. A
    // fraction, or a larger magnitude, stays a double, because doubles stop holding every integer
    // exactly above 2^53 (about 9.007e15).
    if (std::trunc(d) == d && std::fabs(d) < 9.0e15) return static_cast<int64_t>(d);
    return d;
  }
  // Anything else, strings included, is written as its ToString text.
  return value.ToString();
}

void WriteCsv(ado::Recordset& rows, std::ostream& out) {
  std::string line;
  const int count = rows.FieldCount();
  // RFC 4180: CRLF ends every record.
  for (int i = 0; i < count; ++i) {
    if (i) line += ',';
    AppendCsvField(line, rows.Column(i).name);
  }
  line += "\r\n";
  out << line;
  line.clear();
  // Records are gathered into blocks of about 64 KB before they are written.
  constexpr size_t kBlock = 64 * 1024;
  auto flush = [&] {
    out.write(line.data(), static_cast<std::streamsize>(line.size()));
    line.clear();
  };
  try {
    for (; !rows.Eof(); rows.MoveNext()) {
      for (int i = 0; i < count; ++i) {
        if (i) line += ',';
        Variant value = rows.Value(i);
        // A NULL cell adds nothing after its comma, so the row 1, NULL, x is written as 1,,x.
        if (value.IsNull()) continue;
        if (value.Type() == VarType::Long || value.Type() == VarType::Integer) {
          // Whole numbers as CStr writes them, without a string of their own.
          char digits[16];
          // Sixteen characters are enough for any 32-bit value; the longest is -2147483648, which
          // has 11. to_chars returns the end of the digits it wrote.
          const int32_t number = value.Type() == VarType::Long ? value.AsLong() : value.AsInteger();
          line.append(digits, std::to_chars(digits, digits + sizeof digits, number).ptr);
        } else if (value.IsDate()) AppendCsvField(line, IsoText(value, rows.Column(i).type));
        else if (value.IsString()) AppendCsvField(line, value.AsString());
        else AppendCsvField(line, value.ToString());
      }
      line += "\r\n";
      // The check runs after each whole record, so a block can run somewhat past 64 KB.
      if (line.size() >= kBlock) flush();
    }
  } catch (...) {
    // The rows read before a failure are written all the same.
    flush();
    throw;
  }
  // Writes the last partial block; with no rows it writes nothing after the header.
  flush();
}

// The array nlohmann's dump(2) writes, one object at a time.
void WriteJson(ado::Recordset& rows, std::ostream& out) {
  // Computed once and indexed by field position, so two equal aliases still give two keys.
  std::vector<std::string> keys = UniqueKeys(ColumnNames(rows));
  out << "[";
  bool first = true;
  for (; !rows.Eof(); rows.MoveNext()) {
    nlohmann::ordered_json row = nlohmann::ordered_json::object();
    for (int i = 0; i < rows.FieldCount(); ++i) row[keys[i]] = JsonValue(rows.Value(i), rows.Column(i).type);
    std::string text = row.dump(2);
    out << (first ? "\n  " : ",\n  ");
    for (char c : text) {
      out << c;
      // Every line after an object's first gets two more spaces, nesting the object one level
      // inside the array.
      if (c == '\n') out << "  ";
    }
    first = false;
  }
  // With no rows the output is "[]"; otherwise the closing bracket stands on its own line.
  out << (first ? "]\n" : "\n]\n");
}

std::vector<std::string> TableCells(ado::Recordset& rows) {
  std::vector<std::string> cells;
  for (int i = 0; i < rows.FieldCount(); ++i) {
    Variant value = rows.Value(i);
    // The table shows NULL as the word NULL, where CSV leaves the field empty.
    cells.push_back(value.IsNull() ? "NULL" : value.ToString());
  }
  return cells;
}

// Widths are counted with utf8::CharCount rather than in bytes, so multibyte text lines up by
// character.
class TableWriter {
 public:
  TableWriter(const std::vector<std::string>& header, const std::vector<std::vector<std::string>>& window,
              std::ostream& out)
      : out_(out) {
    for (const std::string& name : header) widths_.push_back(utf8::CharCount(name));
    for (const auto& row : window)
      for (size_t i = 0; i < row.size() && i < widths_.size(); ++i)
        widths_[i] = std::max(widths_[i], utf8::CharCount(row[i]));
  }
  void Line(const std::vector<std::string>& texts) {
    std::string text;
    for (size_t i = 0; i < widths_.size(); ++i) {
      std::string cell = i < texts.size() ? texts[i] : std::string();
      if (i) text += " | ";
      text += cell;
      size_t length = utf8::CharCount(cell);
      // Every column but the last is padded, so lines carry no trailing spaces. A cell wider than
      // its column is not cut; it only pushes the rest of its own line right.
      if (i + 1 < widths_.size() && length < widths_[i]) text.append(widths_[i] - length, ' ');
    }
    out_ << text << "\n";
  }
  void Rule() {
    std::string rule;
    // With widths 2 and 3 this writes "---+----", lining up with the " | " separators.
    for (size_t i = 0; i < widths_.size(); ++i) rule += (i ? "-+-" : "") + std::string(widths_[i], '-');
    out_ << rule << "\n";
  }

 private:
  std::ostream& out_;
  std::vector<size_t> widths_;
};

}  // namespace

std::vector<std::string> UniqueKeys(const std::vector<std::string>& names) {
  std::set<std::string> used(names.begin(), names.end());
  std::set<std::string> taken;
  std::vector<std::string> keys;
  for (const std::string& name : names) {
    // The first column keeps its alias; a later one takes the next suffix that is
    // neither taken nor the alias of another column.
    std::string key = name;
    // For names a, a, a_2: the first a keeps "a". The second cannot take "a", and "a_2" is another
    // column's alias, so it gets "a_3". The third keeps "a_2".
    for (int n = 2; taken.count(key) || (key != name && used.count(key)); ++n) key = name + "_" + std::to_string(n);
    taken.insert(key);
    keys.push_back(key);
  }
  return keys;
}

// The match is case-sensitive, and on false `format` is left unchanged.
bool ParseRowFormat(const std::string& text, RowFormat& format) {
  if (text == "table") format = RowFormat::Table;
  else if (text == "csv") format = RowFormat::Csv;
  else if (text == "json") format = RowFormat::Json;
  else return false;
  return true;
}

void WriteTable(const std::vector<std::string>& header, const std::vector<std::vector<std::string>>& cells,
                std::ostream& out) {
  TableWriter table(header, cells, out);
  table.Line(header);
  table.Rule();
  for (const auto& row : cells) table.Line(row);
}

void WriteRows(ado::Recordset& rows, RowFormat format, std::ostream& out) {
  if (format == RowFormat::Csv) return WriteCsv(rows, out);
  if (format == RowFormat::Json) return WriteJson(rows, out);
  std::vector<std::vector<std::string>> window;
  for (; !rows.Eof() && window.size() < kTableWindow; rows.MoveNext()) window.push_back(TableCells(rows));
  // Column names do not depend on the current row, so reading them after the window loop is fine.
  std::vector<std::string> header = ColumnNames(rows);
  TableWriter table(header, window, out);
  table.Line(header);
  table.Rule();
  for (const auto& row : window) table.Line(row);
  size_t count = window.size();
  window.clear();
  // Rows past the window are printed as they are read; the count also includes the window rows.
  for (; !rows.Eof(); rows.MoveNext(), ++count) table.Line(TableCells(rows));
  // Gives "(1 row)", or "(0 rows)" and "(n rows)" otherwise.
  out << "(" << count << (count == 1 ? " row)" : " rows)") << "\n";
}

}  // namespace qd::qdsql
