/*
 * Reads a saved query from a JSON file into a QueryFile, checking every member and throwing
 * InputError with the file and the entry path, as in "q.json: where[2].nRow: missing". Reader
 * keeps the file name and does each type check; ConditionRows turns "where" into an in-memory
 * recordset with fixed columns, and RevisionRows builds one whose columns come from the members it
 * finds. RequireDistinctRows runs on either condition source. Load reads the file up to a size
 * limit, parses it, refuses unknown top-level members, and then fills each part in turn.
 */
#include "tools/qdsql/query_file.h"

#include <algorithm>
#include <filesystem>
#include <set>

#include <nlohmann/json.hpp>

#include "base/bounded_file.h"
#include "host/json_error.h"
#include "platform/ado/provider.h"
#include "platform/automation/error.h"
#include "tools/qdsql/input_error.h"

namespace qd::qdsql {

namespace {

using nlohmann::json;

// Each check either returns the value or throws, so callers never have to test a result.
class Reader {
 public:
  explicit Reader(std::string file) : file_(std::move(file)) {}

  // With an empty entry the message is only "file: what", as in "q.json: cannot open the file".
  [[noreturn]] void Fail(const std::string& entry, const std::string& what) const {
    throw InputError(file_ + ": " + (entry.empty() ? "" : entry + ": ") + what);
  }

  int32_t Integer(const json& value, const std::string& entry) const {
    if (!value.is_number_integer()) Fail(entry, "expected a whole number");
    auto n = value.get<int64_t>();
    // Reading as int64_t first lets values past 32 bits be refused rather than wrapped; for
    // example, 3000000000 fails here.
    if (n < INT32_MIN || n > INT32_MAX) Fail(entry, "number out of range");
    return static_cast<int32_t>(n);
  }
  bool Boolean(const json& value, const std::string& entry) const {
    if (!value.is_boolean()) Fail(entry, "expected true or false");
    return value.get<bool>();
  }
  std::string Text(const json& value, const std::string& entry) const {
    if (!value.is_string()) Fail(entry, "expected a text");
    return value.get<std::string>();
  }
  // A text or a number, as text (parameter values).
  std::string Scalar(const json& value, const std::string& entry) const {
    if (value.is_string()) return value.get<std::string>();
    // dump() writes JSON text: 12 becomes "12", 1.5 becomes "1.5" and true becomes "true".
    // Booleans are accepted even though the message does not mention them.
    if (value.is_number() || value.is_boolean()) return value.dump();
    Fail(entry, "expected a text or a number");
  }
  const json& Array(const json& value, const std::string& entry) const {
    if (!value.is_array()) Fail(entry, "expected an array");
    return value;
  }
  const json& Object(const json& value, const std::string& entry) const {
    if (!value.is_object()) Fail(entry, "expected an object");
    return value;
  }
  void OnlyKnownMembers(const json& object, const std::string& entry, const std::set<std::string>& known) const {
    // At the top level the key alone names the member ("foo"); below it the path is joined with a
    // dot ("options.foo").
    for (const auto& [key, value] : object.items())
      if (!known.count(key)) Fail(entry.empty() ? key : entry + "." + key, "unknown member");
  }

 private:
  std::string file_;
};

// The column name, whether it holds an integer (otherwise text of up to 4000 characters), and
// whether every row must give it.
struct ConditionColumn {
  const char* name;
  bool number;
  bool required;
};

// The columns of a query-definition recordset.
constexpr ConditionColumn kConditionColumns[] = {
    {"nRow", true, true},      {"tName", false, false},     {"tTest", false, true},      {"tValue", false, false},
    {"tAndOr", false, false},  {"nLevel", true, false},     {"nChild", true, false},     {"nParent", true, false},
    {"nBrother", true, false}, {"nDtsFieldID", true, true}, {"nValueType", true, false},
};

Ref<ado::Recordset> ConditionRows(const Reader& reader, const json& rows) {
  // nValueType becomes a column only if some row gives it. The field loop and the row loop both
  // skip it under the same test, so they always agree.
  bool hasValueType = false;
  for (const json& row : rows)
    if (row.is_object() && row.contains("nValueType")) hasValueType = true;
  auto rs = MakeRef<ado::Recordset>();
  for (const ConditionColumn& column : kConditionColumns) {
    if (std::string(column.name) == "nValueType" && !hasValueType) continue;
    if (column.number) rs->AppendField(column.name, ado::adInteger);
    else rs->AppendField(column.name, ado::adVarWChar, 4000);
  }
  // All fields are appended before Open, because an ADO recordset takes new fields only while it
  // is closed.
  rs->Open(Variant(), Variant());
  std::set<std::string> known;
  for (const ConditionColumn& column : kConditionColumns) known.insert(column.name);
  for (size_t i = 0; i < rows.size(); ++i) {
    std::string entry = "where[" + std::to_string(i) + "]";
    const json& row = reader.Object(rows[i], entry);
    reader.OnlyKnownMembers(row, entry, known);
    rs->AddNew();
    for (const ConditionColumn& column : kConditionColumns) {
      std::string name = column.name;
      if (name == "nValueType" && !hasValueType) continue;
      std::string member = entry + "." + name;
      auto it = row.find(name);
      // A member that is left out becomes 0 or empty text. Only an explicit JSON null stores Null.
      if (it == row.end()) {
        if (column.required) reader.Fail(member, "missing");
        rs->SetValue(rs->FindField(name), column.number ? Variant(0) : Variant(std::string()));
      } else if (it->is_null()) {
        rs->SetValue(rs->FindField(name), Variant::Null());
      } else if (column.number) {
        rs->SetValue(rs->FindField(name), Variant(reader.Integer(*it, member)));
      } else {
        rs->SetValue(rs->FindField(name), Variant(reader.Text(*it, member)));
      }
    }
    rs->Update();
  }
  // The recordset is returned on its first row. An empty one has both Eof and Bof set, so
  // MoveFirst is skipped.
  if (!rs->Eof() || !rs->Bof()) rs->MoveFirst();
  return rs;
}

// Rows of free shape: the columns are the members met, in the order first met.
Ref<ado::Recordset> RevisionRows(const Reader& reader, const json& rows) {
  std::vector<std::string> names;
  std::vector<int> types;
  for (size_t i = 0; i < rows.size(); ++i) {
    std::string entry = "revisionHistory[" + std::to_string(i) + "]";
    for (const auto& [key, value] : reader.Object(rows[i], entry).items()) {
      // Type 0 marks a value that was null; -1 marks an array or an object, which is refused.
      int type = value.is_number_integer() ? ado::adInteger
                 : value.is_number()       ? ado::adDouble
                 : value.is_boolean()      ? ado::adBoolean
                 : value.is_null()         ? 0
                 : value.is_string()       ? ado::adVarWChar
                                           : -1;
      if (type < 0) reader.Fail(entry + "." + key, "expected a text, a number, true, false or null");
      auto found = std::find(names.begin(), names.end(), key);
      if (found == names.end()) {
        names.push_back(key);
        types.push_back(type);
      } else {
        int& known = types[found - names.begin()];
        // When types are merged, a column seen only as null takes the first concrete type. Two
        // different concrete types fall back to text: 1 followed by "a" gives text, and so does 1
        // followed by 1.5, since integer and double differ.
        if (known == 0) known = type;
        else if (type != 0 && type != known) known = ado::adVarWChar;
      }
    }
  }
  auto rs = MakeRef<ado::Recordset>();
  for (size_t c = 0; c < names.size(); ++c)
    rs->AppendField(names[c], types[c] == 0 ? ado::adVarWChar : types[c], types[c] == ado::adVarWChar ? 4000 : 0);
  rs->Open(Variant(), Variant());
  for (const json& row : rows) {
    rs->AddNew();
    for (const auto& [key, value] : row.items()) {
      // The first pass gathered every key of every row, so FindField finds each key here.
      int field = rs->FindField(key);
      if (value.is_null()) rs->SetValue(field, Variant::Null());
      else if (value.is_number_integer()) rs->SetValue(field, Variant(static_cast<int32_t>(value.get<int64_t>())));
      else if (value.is_number()) rs->SetValue(field, Variant(value.get<double>()));
      else if (value.is_boolean()) rs->SetValue(field, Variant(value.get<bool>()));
      else rs->SetValue(field, Variant(value.get<std::string>()));
    }
    rs->Update();
  }
  if (!rs->Eof() || !rs->Bof()) rs->MoveFirst();
  return rs;
}

// The library keeps one condition per nRow: a second row with the same number
// would silently replace the first.
void RequireDistinctRows(const Reader& reader, ado::Recordset& rows, const std::string& entry) {
  int column = rows.FindField("nRow");
  std::set<int32_t> seen;
  // `i` counts from the first row, so the message names the row by its position.
  if (!rows.Eof() || !rows.Bof()) rows.MoveFirst();
  for (size_t i = 0; !rows.Eof(); rows.MoveNext(), ++i) {
    int32_t row = rows.Value(column).ToLong();
    if (!seen.insert(row).second)
      reader.Fail(entry + "[" + std::to_string(i) + "].nRow", "nRow " + std::to_string(row) + " appears twice");
  }
  if (!rows.Eof() || !rows.Bof()) rows.MoveFirst();
}

}  // namespace

QueryFile QueryFile::Load(const std::string& path) {
  Reader reader(path);
  std::string text;
  // The read status alone selects the message. kMaxBytes is 4u << 20, which is 4194304 bytes.
  const FileReadResult read = ReadBoundedFile(path, kMaxBytes, text);
  if (read.status == FileReadStatus::Missing || read.status == FileReadStatus::Failed)
    reader.Fail("", "cannot open the file");
  if (read.status == FileReadStatus::NotRegular) reader.Fail("", "not a regular file");
  if (read.status == FileReadStatus::TooLarge) reader.Fail("", "larger than " + std::to_string(kMaxBytes) + " bytes");
  json root;
  try {
    root = json::parse(text);
  } catch (const json::exception& e) {  // a syntax error, or a number out of range
    // JsonSyntaxErrorText rewrites the parser's text. Fail never returns, so root is always set
    // after this block.
    reader.Fail("", "not valid JSON: " + JsonSyntaxErrorText(e.what()));
  }
  reader.Object(root, "");
  reader.OnlyKnownMembers(
      root, "",
      {"select", "where", "whereRecordset", "orderBy", "recordId", "revisionHistory", "parameters", "options"});

  QueryFile query;
  query.path = path;
  if (root.contains("select")) {
    const json& ids = reader.Array(root["select"], "select");
    for (size_t i = 0; i < ids.size(); ++i)
      query.select.push_back(reader.Integer(ids[i], "select[" + std::to_string(i) + "]"));
  }
  // When both are given, the query is refused before either one is read.
  if (root.contains("where") && root.contains("whereRecordset"))
    reader.Fail("whereRecordset", "give either where or whereRecordset, not both");
  if (root.contains("where")) {
    const json& rows = reader.Array(root["where"], "where");
    // An empty "where" array leaves `where` null, the same as giving no conditions, but
    // whereSource is still set.
    if (!rows.empty()) query.where = ConditionRows(reader, rows);
    if (query.where) RequireDistinctRows(reader, *query.where, "where");
    query.whereSource = path + ": where";
  } else if (root.contains("whereRecordset")) {
    std::filesystem::path file = reader.Text(root["whereRecordset"], "whereRecordset");
    // A relative path is resolved against the folder of the query file, so "rows.x" given in
    // a/q.json opens a/rows.x.
    if (file.is_relative()) file = std::filesystem::path(path).parent_path() / file;
    auto rs = MakeRef<ado::Recordset>();
    try {
      // OpenFile reports failure as an AutomationError, whose description is passed on under the
      // file name.
      rs->OpenFile(file.string());
    } catch (const AutomationError& e) {
      reader.Fail("whereRecordset", file.string() + ": " + e.info().description);
    }
    // Only these columns are required here; the columns that ConditionRows would default are not
    // checked.
    for (const char* column : {"nRow", "tTest", "nDtsFieldID"})
      if (rs->FindField(column) < 0) reader.Fail("whereRecordset", file.string() + ": no column " + column);
    RequireDistinctRows(reader, *rs, "whereRecordset " + file.string() + " row");
    query.where = rs;
    query.whereSource = file.string();
  }
  if (root.contains("orderBy")) {
    const json& sorts = reader.Array(root["orderBy"], "orderBy");
    for (size_t i = 0; i < sorts.size(); ++i) {
      std::string entry = "orderBy[" + std::to_string(i) + "]";
      const json& sort = reader.Object(sorts[i], entry);
      reader.OnlyKnownMembers(sort, entry, {"SortingColumn", "Criteria"});
      if (!sort.contains("SortingColumn")) reader.Fail(entry + ".SortingColumn", "missing");
      SortColumn column{reader.Text(sort["SortingColumn"], entry + ".SortingColumn"),
                        sort.contains("Criteria") ? reader.Text(sort["Criteria"], entry + ".Criteria") : "", entry};
      query.orderBy.push_back(std::move(column));
    }
  }
  if (root.contains("recordId")) query.recordId = reader.Integer(root["recordId"], "recordId");
  if (root.contains("revisionHistory"))
    query.revisionHistory = RevisionRows(reader, reader.Array(root["revisionHistory"], "revisionHistory"));
  if (root.contains("parameters")) {
    for (const auto& [key, value] : reader.Object(root["parameters"], "parameters").items()) {
      std::string entry = "parameters." + key;
      size_t used = 0;
      try {
        // `used` counts the characters stol consumed. "12a" consumes 2 of 3 and is refused, while
        // "" or "x" throws and is treated as 0. stol also skips leading whitespace, so " 12" is
        // accepted.
        std::stol(key, &used);
      } catch (const std::exception&) {
        used = 0;
      }
      if (used == 0 || used != key.size()) reader.Fail(entry, "the key must be a field ID");
      // Parameters follow nlohmann::json object order, which is sorted by key, not the order in
      // the file.
      query.parameters.emplace_back(key, reader.Scalar(value, entry));
    }
  }
  if (root.contains("options")) {
    const json& options = reader.Object(root["options"], "options");
    reader.OnlyKnownMembers(options, "options",
                            {"FieldAliasTemplate", "ChoiceFieldsByValue_Select", "ChoiceFieldsByValue_Where"});
    // Each option that is absent leaves its optional unset, so nothing is passed for it.
    if (options.contains("FieldAliasTemplate"))
      query.fieldAliasTemplate = reader.Text(options["FieldAliasTemplate"], "options.FieldAliasTemplate");
    if (options.contains("ChoiceFieldsByValue_Select"))
      query.choiceFieldsByValueSelect =
          reader.Boolean(options["ChoiceFieldsByValue_Select"], "options.ChoiceFieldsByValue_Select");
    if (options.contains("ChoiceFieldsByValue_Where"))
      query.choiceFieldsByValueWhere =
          reader.Boolean(options["ChoiceFieldsByValue_Where"], "options.ChoiceFieldsByValue_Where");
  }
  return query;
}

}  // namespace qd::qdsql
