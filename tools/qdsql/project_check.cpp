/*
 * Checks a loaded project against its metadata and its databases. RequireSoundFields validates
 * field settings without opening any store and throws at the first bad field. CheckProject opens
 * every store through one StoreReader, which caches connections and table column lists so that
 * each failure is reported once. It collects problems for missing stores, tables, columns and
 * link-step columns. CheckJoinPaths looks only at a query's fields and reports link steps from a
 * named table the statement would not join. Problems come back as lines, each starting with the
 * file name given.
 */
#include "tools/qdsql/project_check.h"

#include <map>
#include <optional>

#include "base/text.h"
#include "base/text_compare.h"
#include "host/utilities.h"
#include "platform/ado/connection.h"
#include "platform/automation/error.h"
#include "platform/automation/safe_array.h"
#include "tools/qdsql/input_error.h"
#include "tools/qdsql/sqlite_attach.h"

namespace qd::qdsql {

namespace {

std::string Describe(const CQdDataStore& store) {
  return "data store " + std::to_string(store.DSType) + " (" + store.DatabaseName + ")";
}

// Quotes a name for SQL by doubling each ']': a]b becomes [a]]b].
std::string Bracketed(const std::string& name) {
  std::string out = "[";
  for (char c : name) out += c == ']' ? std::string("]]") : std::string(1, c);
  return out + "]";
}

// The stores of a project opened once each, and the columns of the tables asked for.
class StoreReader {
 public:
  // project and problems are held by reference and must outlive the reader; every report is
  // appended to problems.
  StoreReader(CQdProject& project, std::vector<std::string>& problems, std::string file)
      : project_(project), problems_(problems), file_(std::move(file)) {}

  // Opens every store, reporting those that cannot be opened.
  void OpenAll() {
    // Opening every store up front also reports stores that no field refers to.
    Variant keys = project_.DataStores()->Keys();
    for (const Variant& key : keys.AsArray()->Elements()) Open(key.ToLong());
  }

  // The columns of a table of a store; nothing when the store or the table is
  // not there (and then the problem is reported once, as `entry`).
  std::optional<std::vector<std::string>> Columns(int32_t dsType, const std::string& table, const std::string& entry) {
    // Null when the store is absent or failed to open; Open has already reported a failure, so
    // nothing more is added.
    ado::Connection* connection = Open(dsType);
    if (!connection) return std::nullopt;
    // The key ignores the table name's case: tblUser and TBLUSER in store 16 share the key
    // 16/TBLUSER.
    std::string key = std::to_string(dsType) + "/" + AsciiUpper(table);
    auto known = tables_.find(key);
    if (known == tables_.end()) {
      std::optional<std::vector<std::string>> columns;
      try {
        // WHERE 1 = 0 returns the column list with no rows.
        Ref<ado::Recordset> rs = connection->Execute(SqlForProvider(
            "SELECT * FROM " + Bracketed(table) + " WHERE 1 = 0", project_.DataStores()->Find(dsType)->ProviderType));
        columns.emplace();
        for (int i = 0; rs && i < rs->FieldCount(); ++i) columns->push_back(rs->Column(i).name);
      } catch (const AutomationError&) {
        problems_.push_back(file_ + ": " + entry + ": table " + table + " does not exist in " +
                            Describe(*project_.DataStores()->Find(dsType)));
      }
      known = tables_.emplace(key, columns).first;
    }
    return known->second;
  }

  // Reports a column the table does not have.
  void RequireColumn(int32_t dsType, const std::string& table, const std::string& column, const std::string& entry) {
    // Column names are compared without regard to case.
    auto columns = Columns(dsType, table, entry);
    if (!columns) return;
    for (const std::string& name : *columns)
      if (EqualsNoCase(name, column)) return;
    problems_.push_back(file_ + ": " + entry + ": column " + column + " does not exist in table " + table + " of " +
                        Describe(*project_.DataStores()->Find(dsType)));
  }

 private:
  // Cached per DSType, a null connection included, so a store that failed is reported once and
  // then skipped. A DSType with no store caches null without a report; callers report that case
  // themselves.
  ado::Connection* Open(int32_t dsType) {
    auto known = connections_.find(dsType);
    if (known != connections_.end()) return known->second.get();
    CQdDataStore* store = project_.DataStores()->Find(dsType);
    Ref<ado::Connection> connection;
    if (store) {
      try {
        RequireDatabaseFile(*store);
        connection = store->GetConnection(brnDSEnsureOpenConnection);
        // SQLite reads the file on first use: a broken file shows here.
        connection->Execute("SELECT 1");
      } catch (const DatabaseError& e) {
        problems_.push_back(file_ + ": " + e.what());
        connection = nullptr;
      } catch (const AutomationError& e) {
        problems_.push_back(file_ + ": " + Describe(*store) + ": cannot be opened: " + e.info().description);
        connection = nullptr;
      }
    }
    connections_[dsType] = connection;
    return connection.get();
  }

  CQdProject& project_;
  std::vector<std::string>& problems_;
  std::string file_;
  // One entry per DSType asked for, null for a store that is absent or failed.
  std::map<int32_t, Ref<ado::Connection>> connections_;
  // Keyed by DSType/UPPERCASED table; nullopt marks a table that could not be read.
  std::map<std::string, std::optional<std::vector<std::string>>> tables_;
};

// The steps of a link definition ("left;right", "|" between steps); the left
// side may name its table ("table.column").
struct LinkStep {
  // table is empty unless the left side named one; left and right are column names and are never
  // empty after LinkSteps.
  std::string table, left, right;
};

// Splits with defaults: "tblA.nX;nY|nZ;" gives {tblA, nX, nY} and {"", nZ, nID}. Spaces around
// each side are trimmed.
std::vector<LinkStep> LinkSteps(const std::string& definition) {
  std::vector<LinkStep> steps;
  for (const std::string& step : Split(definition, "|")) {
    std::vector<std::string> sides = Split(step, ";");
    LinkStep s;
    // A missing side, as in a step without ';', reads as empty and then becomes nID.
    std::string left(Trim(sides.size() > 0 ? sides[0] : "", " "));
    s.right = std::string(Trim(sides.size() > 1 ? sides[1] : "", " "));
    if (size_t dot = left.find('.'); dot != std::string::npos) {
      s.table = left.substr(0, dot);
      left = left.substr(dot + 1);
    }
    s.left = left.empty() ? "nID" : left;
    if (s.right.empty()) s.right = "nID";
    steps.push_back(s);
  }
  return steps;
}

// A link definition is one "left;right" step, or steps joined by "|"; a left
// side may start with "table.", an empty side means nID. Anything else ("a,b")
// cannot be joined.
bool WellFormedLinkDefinition(const std::string& definition) {
  // An empty definition is allowed; CheckProject then checks no join for the field.
  if (definition.empty()) return true;
  for (const std::string& step : Split(definition, "|"))
    if (Split(step, ";").size() != 2 || step.find(',') != std::string::npos) return false;
  return true;
}

}  // namespace

void RequireSoundFields(CQdProject& project, const std::string& projectFile) {
  CQdFieldCollection& fields = *project.Fields();
  Variant ids = fields.Keys();
  // Counts only the fields Find resolves, so the index skips keys that resolve to nothing.
  size_t index = 0;
  for (const Variant& id : ids.AsArray()->Elements()) {
    const CQdField* f = fields.Find(id.ToLong());
    if (!f) continue;
    std::string entry = projectFile + ": Fields[" + std::to_string(index++) + "].";
    std::string field = " (field " + std::to_string(f->ID) + ")";
    // A DSType of 0 is let through here; CheckProject still reports it when no store has type 0.
    if (f->TableDSType != 0 && !project.DataStores()->Exists(f->TableDSType))
      throw InputError(entry + "TableDSType: no data store has DSType " + std::to_string(f->TableDSType) + field);
    if (f->ValueTableDSType != 0 && !project.DataStores()->Exists(f->ValueTableDSType))
      throw InputError(entry + "ValueTableDSType: no data store has DSType " + std::to_string(f->ValueTableDSType) +
                       field);
    // Throws at the first bad field, so a project with several bad fields is corrected one message
    // at a time.
    if (!WellFormedLinkDefinition(f->LinkDefinition))
      throw InputError(entry + "LinkDefinition: \"" + f->LinkDefinition +
                       "\" is not of the form \"left;right\" (steps joined by \"|\", a left side may start with "
                       "\"table.\")" +
                       field);
  }
}

std::vector<std::string> CheckProject(CQdProject& project, const std::string& projectFile) {
  std::vector<std::string> problems;
  StoreReader stores(project, problems, projectFile);
  stores.OpenAll();

  CQdFieldCollection& fields = *project.Fields();
  // The main table: that of the fields kept in it.
  std::string mainTable;
  int32_t mainStore = 0;
  Variant ids = fields.Keys();
  for (const Variant& id : ids.AsArray()->Elements()) {
    const CQdField* f = fields.Find(id.ToLong());
    if (f && f->RelationShipType == brnRelationshipTypeMainTable && mainTable.empty()) {
      mainTable = f->TableName;
      mainStore = f->TableDSType;
    }
  }

  for (const Variant& id : ids.AsArray()->Elements()) {
    const CQdField* f = fields.Find(id.ToLong());
    if (!f) continue;
    std::string entry = "field " + std::to_string(f->ID) + " (" + f->Caption + ")";
    // A missing store skips the field's other checks, which would all need that store.
    if (!project.DataStores()->Exists(f->TableDSType)) {
      problems.push_back(projectFile + ": " + entry + ": TableDSType " + std::to_string(f->TableDSType) +
                         ": no data store has this type");
      continue;
    }
    stores.RequireColumn(f->TableDSType, f->TableName, f->FieldName, entry);
    if (f->IsChoiceField && !f->FieldValueTable.empty()) {
      if (!project.DataStores()->Exists(f->ValueTableDSType)) {
        problems.push_back(projectFile + ": " + entry + ": ValueTableDSType " + std::to_string(f->ValueTableDSType) +
                           ": no data store has this type");
      } else {
        std::string values = entry + ": values table";
        // Choice tables default to the ID column nID and the name column tName when the field
        // names none.
        stores.RequireColumn(f->ValueTableDSType, f->FieldValueTable,
                             f->ValueTableIDField.empty() ? "nID" : f->ValueTableIDField, values);
        stores.RequireColumn(f->ValueTableDSType, f->FieldValueTable,
                             f->ValueTableNameField.empty() ? "tName" : f->ValueTableNameField, values);
      }
    }
    const CQdField* link = nullptr;
    if (f->LinkFieldID > 0) {
      link = fields.Find(f->LinkFieldID);
      // The missing link field is reported, and the definition is then checked as unchained.
      if (!link)
        problems.push_back(projectFile + ": " + entry + ": LinkFieldID " + std::to_string(f->LinkFieldID) +
                           ": no field has this ID");
    }
    // Main-table fields and fields without a definition have no join to check.
    if (f->RelationShipType == brnRelationshipTypeMainTable || f->LinkDefinition.empty()) continue;
    std::vector<LinkStep> steps = LinkSteps(f->LinkDefinition);
    // A chain needs a found link field, the linked-field relationship and at least two steps.
    bool chained = link && f->RelationShipType == brnRelationshipTypeLinkedField && steps.size() > 1;
    for (size_t i = 0; i < steps.size(); ++i) {
      const LinkStep& step = steps[i];
      std::string linkEntry = entry + ": LinkDefinition \"" + f->LinkDefinition + "\"";
      // Left: the named table, the main table, or the linked field's table after the first step.
      if (!step.table.empty()) {
        // A named table's store comes from the first field kept in that table; with no such field,
        // the left side goes unchecked.
        for (const Variant& other : ids.AsArray()->Elements()) {
          const CQdField* named = fields.Find(other.ToLong());
          if (!named || !EqualsNoCase(named->TableName, step.table)) continue;
          stores.RequireColumn(named->TableDSType, step.table, step.left, linkEntry);
          break;
        }
      } else if (chained && i > 0) {
        stores.RequireColumn(link->TableDSType, link->TableName, step.left, linkEntry);
      } else if (!mainTable.empty()) {
        stores.RequireColumn(mainStore, mainTable, step.left, linkEntry);
      }
      // For a chained "a;b|c;d", step 0 checks a on the main table and b on the link field's
      // table, and step 1 checks c on the link field's table and d on the field's own table.
      // Unchained steps put every right side on the field's own table.
      if (chained && i == 0) stores.RequireColumn(link->TableDSType, link->TableName, step.right, linkEntry);
      else stores.RequireColumn(f->TableDSType, f->TableName, step.right, linkEntry);
    }
  }

  // The macro table must have the three columns that ListMacroTable reads.
  if (CQdDataStore* def = project.DataStores()->Find(brnDef))
    for (const char* column : {"tName", "tFunctionName", "nType"})
      stores.RequireColumn(def->DSType, "tblMacros", column, "macros");
  return problems;
}

std::vector<std::string> CheckJoinPaths(CQdProject& project, const std::vector<int32_t>& fieldSet,
                                        const std::string& queryFile) {
  CQdFieldCollection& fields = *project.Fields();
  // A table counts as joined when any field of the query is kept in it, compared without case.
  auto joined = [&](const std::string& table) {
    for (int32_t id : fieldSet)
      if (const CQdField* f = fields.Find(id); f && EqualsNoCase(f->TableName, table)) return true;
    return false;
  };
  std::vector<std::string> problems;
  for (int32_t id : fieldSet) {
    const CQdField* f = fields.Find(id);
    if (!f || f->RelationShipType == brnRelationshipTypeMainTable || f->LinkDefinition.empty()) continue;
    for (const LinkStep& step : LinkSteps(f->LinkDefinition)) {
      // A join from "table.column" needs that table in the statement: a field
      // of it in the query brings it, or the library joins the project's field
      // of that very column first.
      if (step.table.empty() || joined(step.table)) continue;
      std::string hint;
      Variant ids = fields.Keys();
      bool columnField = false;
      for (const Variant& other : ids.AsArray()->Elements()) {
        const CQdField* candidate = fields.Find(other.ToLong());
        if (!candidate || !EqualsNoCase(candidate->TableName, step.table)) continue;
        if (EqualsNoCase(candidate->FieldName, step.left)) columnField = true;
        // The hint names the first field of that table in key order.
        if (hint.empty())
          hint = "; add a field of " + step.table + " to the query (field " + std::to_string(candidate->ID) + " (" +
                 candidate->Caption + "))";
      }
      if (columnField) continue;
      // One problem per unjoinable step, so a single field can yield several.
      problems.push_back(queryFile + ": field " + std::to_string(f->ID) + " (" + f->Caption + "): LinkDefinition \"" +
                         f->LinkDefinition + "\" joins from " + step.table + "." + step.left + ", but no field of " +
                         step.table +
                         " is in the query and no field of the project is that column, so the "
                         "statement does not join the table" +
                         hint);
    }
  }
  return problems;
}

}  // namespace qd::qdsql
