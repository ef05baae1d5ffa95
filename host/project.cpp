/*
 * Builds a CQdProject from a JSON project file. Load reads the file within a size bound and hands
 * its text and folder to LoadFromText, which parses the JSON, checks each object against its list
 * of allowed members, fills the data stores, and then takes field definitions either from the
 * "Fields" array or from a table of the definition store. ProjectReader provides the typed member
 * reads and turns every format problem into one raised error naming the file and the entry path.
 * Because Fail raises at once, a project is returned only when the whole document has passed. Data
 * stores are read before fields because LoadFieldsTable looks up the definition store among them.
 */
#include "host/project.h"

#include <filesystem>

#include <nlohmann/json.hpp>

#include "base/bounded_file.h"
#include "base/text_compare.h"
#include "host/json_error.h"
#include "host/utilities.h"
#include "platform/ado/connection_string.h"
#include "platform/automation/error.h"
#include "platform/os/paths.h"

namespace qd {

namespace {

using json = nlohmann::json;

// Collects the file name for every message about the file's content.
class ProjectReader {
 public:
  explicit ProjectReader(std::string file) : file_(std::move(file)) {}

  // Never returns, which is why callers such as Boolean need no return after calling it. The
  // message is the file name, then ", entry X" only when entry is not empty, then what is wrong.
  [[noreturn]] void Fail(const std::string& entry, const std::string& what) const {
    RaiseError(err::InvalidProcedureCall, "CQdProject",
               "Project file '" + file_ + "'" + (entry.empty() ? "" : ", entry " + entry) + ": " + what);
  }

  // "entry.member", or the member alone for a member of the top level (entry "").
  static std::string Path(const std::string& entry, const char* member) {
    return entry.empty() ? std::string(member) : entry + "." + member;
  }

  // An absent member and a JSON null both give an empty text, so an optional text cannot be told
  // apart from an empty one. Any other non-string type fails under the dotted path, e.g.
  // Fields[0].Caption.
  std::string Text(const json& object, const char* member, const std::string& entry) const {
    auto it = object.find(member);
    if (it == object.end() || it->is_null()) return {};
    if (!it->is_string()) Fail(Path(entry, member), "expected a text, found " + std::string(it->type_name()));
    return it->get<std::string>();
  }

  // Absent or null gives 0. Only JSON integers pass, so 3.0 fails. The value is read as int64_t
  // and refused outside the int32_t range, so 3000000000 fails instead of wrapping.
  int32_t Integer(const json& object, const char* member, const std::string& entry) const {
    auto it = object.find(member);
    if (it == object.end() || it->is_null()) return 0;
    if (!it->is_number_integer())
      Fail(Path(entry, member), "expected a whole number, found " + std::string(it->type_name()));
    auto value = it->get<int64_t>();
    if (value < INT32_MIN || value > INT32_MAX) Fail(Path(entry, member), "the number is out of the 32-bit range");
    return static_cast<int32_t>(value);
  }

  // Besides true and false, any whole number is accepted, with nonzero meaning true, so 0/1 values
  // from table rows work too. Every other type reaches Fail.
  bool Boolean(const json& object, const char* member, const std::string& entry) const {
    auto it = object.find(member);
    if (it == object.end() || it->is_null()) return false;
    if (it->is_boolean()) return it->get<bool>();
    if (it->is_number_integer()) return it->get<int64_t>() != 0;
    Fail(Path(entry, member), "expected true or false, found " + std::string(it->type_name()));
  }

  // Refuses members the format does not know, so a misspelt name is not silently lost.
  void OnlyKnown(const json& object, std::initializer_list<const char*> known, const std::string& entry) const {
    // Keys are compared with case. The first unknown key fails under the entry itself, not under a
    // dotted path.
    for (auto it = object.begin(); it != object.end(); ++it) {
      bool ok = false;
      for (const char* k : known) ok = ok || it.key() == k;
      if (!ok) Fail(entry, "unknown member \"" + it.key() + "\"");
    }
  }

 private:
  std::string file_;
};

// Serves both as the allowed members of a JSON field entry and as the column names LoadFieldsTable
// copies from a table row, where they match without regard to case.
constexpr std::initializer_list<const char*> kFieldMembers = {"ID",
                                                              "FieldName",
                                                              "TableName",
                                                              "TableDSType",
                                                              "Caption",
                                                              "FieldDataType",
                                                              "RelationShipType",
                                                              "IsChoiceField",
                                                              "FieldValueTable",
                                                              "ValueTableDSType",
                                                              "ValueTableIDField",
                                                              "ValueTableNameField",
                                                              "LinkDefinition",
                                                              "LinkFieldID"};

// A SQLite Data Source given relative to the project file becomes absolute.
std::string ResolveConnectionString(const std::string& text, const std::string& folder) {
  // A store without a connection string keeps an empty one.
  if (text.empty()) return text;
  ado::ConnectionString cs = ado::ConnectionString::parse(text);
  auto provider = cs.get("Provider");
  auto source = cs.get("Data Source");
  // Only a provider whose first six characters are SQLite in any case is changed. Other providers,
  // or a text lacking Provider or Data Source, are returned exactly as written.
  if (!provider || !source || !EqualsNoCase(provider->substr(0, 6), "SQLite")) return text;
  // An empty source, the in-memory database and a file: URI are not folder-relative paths, so they
  // stay as they are.
  if (source->empty() || *source == ":memory:" || source->rfind("file:", 0) == 0) return text;
  cs.set("Data Source", os::ToHostPath(*source, folder));
  // The result is the parsed pairs written back by toOdbc, not the input text with one value
  // replaced.
  return cs.toOdbc();
}

// Both field sources pass through here (the JSON array and rows converted by LoadFieldsTable), so
// they get the same checks. ID must be present, although a null ID passes contains and reads as 0.
// Every other member defaults to 0, false or empty.
Ref<CQdField> FieldFromJson(const ProjectReader& r, const json& item, const std::string& entry) {
  if (!item.is_object()) r.Fail(entry, "expected an object, found " + std::string(item.type_name()));
  r.OnlyKnown(item, kFieldMembers, entry);
  auto f = MakeRef<CQdField>();
  if (!item.contains("ID")) r.Fail(entry, "the member \"ID\" is missing");
  f->ID = r.Integer(item, "ID", entry);
  f->FieldName = r.Text(item, "FieldName", entry);
  f->TableName = r.Text(item, "TableName", entry);
  f->TableDSType = r.Integer(item, "TableDSType", entry);
  f->Caption = r.Text(item, "Caption", entry);
  f->FieldDataType = r.Integer(item, "FieldDataType", entry);
  f->RelationShipType = r.Integer(item, "RelationShipType", entry);
  f->IsChoiceField = r.Boolean(item, "IsChoiceField", entry);
  f->FieldValueTable = r.Text(item, "FieldValueTable", entry);
  f->ValueTableDSType = r.Integer(item, "ValueTableDSType", entry);
  f->ValueTableIDField = r.Text(item, "ValueTableIDField", entry);
  f->ValueTableNameField = r.Text(item, "ValueTableNameField", entry);
  f->LinkDefinition = r.Text(item, "LinkDefinition", entry);
  f->LinkFieldID = r.Integer(item, "LinkFieldID", entry);
  return f;
}

// Reads the field definitions from a table of the definition store (type 64).
void LoadFieldsTable(const ProjectReader& r, CQdProject& project, const std::string& table,
                     CQdFieldCollection& fields) {
  // Looks up the store of type brnDef among the data stores that LoadFromText has already filled.
  CQdDataStore* def = project.DataStores()->Find(brnDef);
  if (!def) r.Fail("FieldsTable", "the project has no definition data store (DSType 64) to read it from");
  Ref<ado::Recordset> rs;
  try {
    // Bracket keeps an already bracketed name, so FieldsTable may be given as Fields or [Fields].
    // SqlForProvider converts the quoting for a PostgreSQL store.
    rs = def->GetConnection(brnDSEnsureOpenConnection)
             ->Execute(SqlForProvider("SELECT * FROM " + Bracket(table), def->ProviderType));
  } catch (const AutomationError& e) {
    // Any AutomationError from opening or executing becomes a project file error that names the
    // table and carries the server's description.
    r.Fail("FieldsTable", "table " + table + " cannot be read: " + e.info().description);
  }
  if (!rs) r.Fail("FieldsTable", "table " + table + " returned no rows");
  int row = 0;
  // Rows count from 0, and the entry adds one, so the first row reads "row 1".
  for (; !rs->Eof(); rs->MoveNext(), ++row) {
    json item = json::object();
    for (int i = 0; i < rs->FieldCount(); ++i) {
      const std::string& column = rs->Column(i).name;
      // Each column is matched to at most one member without regard to case. Columns matching no
      // member are ignored, whereas unknown JSON members fail.
      for (const char* member : kFieldMembers) {
        if (!EqualsNoCase(column, member)) continue;
        const Variant& v = rs->Value(i);
        std::string m = member;
        // Null or Empty leaves the member out, so FieldFromJson applies its default. For ID this
        // makes the row fail as missing.
        if (v.IsNull() || v.IsEmpty()) break;
        // True for a nonzero number, for numeric text (ToLong gives 0 for other text), or for a
        // Boolean true.
        if (m == "IsChoiceField") item[m] = ToLong(v) != 0 || (v.IsBoolean() && v.AsBool());
        else if (v.IsString() && m != "ID" && m.find("Type") == std::string::npos && m != "LinkFieldID")
          item[m] = v.AsString();
        else if (v.IsNumericType() || v.IsBoolean()) item[m] = ToLong(v);
        else item[m] = ToText(v);
        break;
      }
    }
    std::string entry = "FieldsTable " + table + " row " + std::to_string(row + 1);
    Ref<CQdField> f = FieldFromJson(r, item, entry);
    // IDs must be unique across the table's rows, just as in the Fields array.
    if (fields.Exists(f->ID)) r.Fail(entry, "field ID " + std::to_string(f->ID) + " appears twice");
    fields.Add(f);
  }
  CloseRecordset(rs);
}

}  // namespace

// Error 53 is raised when the file is missing or cannot be read, and 5 for any other failed read,
// e.g. a file over kMaxProjectFileBytes (16 << 20, 16 MiB).
Ref<CQdProject> CQdProject::Load(const std::string& strProjectFile) {
  std::string path = os::ToHostPath(strProjectFile);
  std::string text;
  const FileReadResult read = ReadBoundedFile(path, kMaxProjectFileBytes, text);
  if (read.status == FileReadStatus::Missing || read.status == FileReadStatus::Failed)
    RaiseError(53, "CQdProject", "Project file '" + strProjectFile + "' cannot be opened");
  if (!read.ok())
    RaiseError(5, "CQdProject", DescribeFileRead(read, "Project file", strProjectFile, kMaxProjectFileBytes));
  // Relative Data Source paths are resolved against this folder of the host path.
  std::string folder = std::filesystem::path(path).parent_path().string();
  return LoadFromText(text, folder, strProjectFile);
}

Ref<CQdProject> CQdProject::LoadFromText(const std::string& strJson, const std::string& strFolder,
                                         const std::string& strFileNameForMessages) {
  ProjectReader r(strFileNameForMessages);
  json doc;
  try {
    doc = json::parse(strJson);
  } catch (const json::exception& e) {  // a syntax error, or a number out of range
    // Any json::exception, not only a syntax error, is reported under the top level with entry "".
    r.Fail("", "not valid JSON: " + JsonSyntaxErrorText(e.what()));
  }
  if (!doc.is_object()) r.Fail("", "the top level must be an object");
  r.OnlyKnown(doc, {"Name", "ID", "Executer", "DataStores", "Fields", "FieldsTable", "Application"}, "top level");

  auto project = MakeRef<CQdProject>();
  project->folder_ = strFolder;
  project->name_ = r.Text(doc, "Name", "");
  project->id_ = r.Integer(doc, "ID", "");
  // Executer is required here, but it can only be checked against a store once DataStores has been
  // read.
  if (!doc.contains("Executer"))
    r.Fail("Executer", "the member is missing (the DSType of the data store that runs the queries)");
  project->executer_ = r.Integer(doc, "Executer", "");
  // Any JSON type is kept as its dumped text, unvalidated, for the application object to
  // interpret.
  if (auto app = doc.find("Application"); app != doc.end()) project->application_ = app->dump();

  auto stores = doc.find("DataStores");
  // An empty array passes this check but then fails at the Executer check, since no store exists.
  if (stores == doc.end() || !stores->is_array()) r.Fail("DataStores", "an array of data stores is required");
  for (size_t i = 0; i < stores->size(); ++i) {
    const json& item = (*stores)[i];
    std::string entry = "DataStores[" + std::to_string(i) + "]";
    if (!item.is_object()) r.Fail(entry, "expected an object, found " + std::string(item.type_name()));
    r.OnlyKnown(item, {"DSType", "ProviderType", "ServerName", "DatabaseName", "ConnectionString"}, entry);
    if (!item.contains("DSType")) r.Fail(entry, "the member \"DSType\" is missing");
    auto store = MakeRef<CQdDataStore>();
    store->DSType = r.Integer(item, "DSType", entry);
    store->ProviderType = r.Integer(item, "ProviderType", entry);
    store->ServerName = r.Text(item, "ServerName", entry);
    store->DatabaseName = r.Text(item, "DatabaseName", entry);
    try {
      store->ConnectionString = ResolveConnectionString(r.Text(item, "ConnectionString", entry), strFolder);
    } catch (const std::invalid_argument& e) {
      // ConnectionString::parse reports malformed text as std::invalid_argument, which is filed
      // under entry.ConnectionString.
      r.Fail(entry + ".ConnectionString", e.what());
    }
    // DSType is the key that Exists, Find and Item use, so it must be unique.
    if (project->dataStores_->Exists(store->DSType))
      r.Fail(entry, "DSType " + std::to_string(store->DSType) + " appears twice");
    project->dataStores_->Add(store);
  }
  if (!project->dataStores_->Exists(project->executer_))
    r.Fail("Executer", "no data store has DSType " + std::to_string(project->executer_));

  bool hasFields = doc.contains("Fields"), hasTable = doc.contains("FieldsTable");
  // Exactly one source of fields is allowed. contains is true even for a null value, so "Fields":
  // null fails as not an array and "FieldsTable": null fails as an empty name.
  if (hasFields == hasTable) r.Fail("top level", "give either \"Fields\" or \"FieldsTable\"");
  if (hasFields) {
    const json& fields = doc["Fields"];
    if (!fields.is_array()) r.Fail("Fields", "expected an array, found " + std::string(fields.type_name()));
    for (size_t i = 0; i < fields.size(); ++i) {
      std::string entry = "Fields[" + std::to_string(i) + "]";
      Ref<CQdField> f = FieldFromJson(r, fields[i], entry);
      // Same duplicate rule as for table rows.
      if (project->fields_->Exists(f->ID)) r.Fail(entry, "field ID " + std::to_string(f->ID) + " appears twice");
      project->fields_->Add(f);
    }
  } else {
    std::string table = r.Text(doc, "FieldsTable", "");
    if (table.empty()) r.Fail("FieldsTable", "the table name is empty");
    LoadFieldsTable(r, *project, table, *project->fields_);
  }
  return project;
}

const ClassInfo* CQdProject::Class() const {
  // Scripting view of the project: every property is read-only, and GetAllDataStores is a second
  // name for DataStores.
  static const ClassInfo info = ClassBuilder<CQdProject>("CQdProject")
                                    .Get("ProjectName", &CQdProject::ProjectName)
                                    .Get("ProjectID", &CQdProject::ProjectID)
                                    .Get("DataStores", &CQdProject::DataStores)
                                    .Get("GetAllDataStores", &CQdProject::DataStores)
                                    .Get("Fields", &CQdProject::Fields)
                                    .Get("Executer", &CQdProject::Executer)
                                    .Get("ExecuterDSType", &CQdProject::ExecuterDSType)
                                    .Build();
  return &info;
}

}  // namespace qd
