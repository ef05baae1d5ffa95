/*
 * Prints two listings of a loaded project through WriteTable: the field dictionary, taken from the
 * in-memory field collection alone, and the rows of tblMacros, read from the definition store with
 * one SELECT. A failure of that query becomes a DatabaseError naming the store.
 */
#include "tools/qdsql/listings.h"

#include <string>
#include <vector>

#include "host/utilities.h"
#include "platform/ado/connection.h"
#include "platform/automation/error.h"
#include "platform/automation/safe_array.h"
#include "tools/qdsql/input_error.h"
#include "tools/qdsql/row_writer.h"
#include "tools/qdsql/sqlite_attach.h"

namespace qd::qdsql {

void ListFields(CQdProject& project, std::ostream& out) {
  std::vector<std::vector<std::string>> cells;
  Variant keys = project.Fields()->Keys();
  for (const Variant& key : keys.AsArray()->Elements()) {
    const CQdField* f = project.Fields()->Find(key.ToLong());
    if (!f) continue;
    std::string choice;
    // Empty for a non-choice field; a choice field with FieldValueTable tblStatus in store 32
    // shows "tblStatus (store 32)".
    if (f->IsChoiceField) choice = f->FieldValueTable + " (store " + std::to_string(f->ValueTableDSType) + ")";
    // RelationShipType -1 prints as "main table"; any other type shows the link definition text,
    // which may be empty.
    std::string link = f->RelationShipType == -1 ? "main table" : f->LinkDefinition;
    if (f->LinkFieldID > 0) link += " via field " + std::to_string(f->LinkFieldID);
    cells.push_back({std::to_string(f->ID), f->Caption, f->TableName + "." + f->FieldName,
                     std::to_string(f->TableDSType), std::to_string(f->FieldDataType), choice, link});
  }
  WriteTable({"ID", "Caption", "Column", "Store", "Type", "Choice values", "Join"}, cells, out);
}

void ListMacroTable(CQdProject& project, std::ostream& out) {
  std::vector<std::vector<std::string>> cells;
  // A project without a definition store still gets the header line, with no rows.
  if (CQdDataStore* def = project.DataStores()->Find(brnDef)) {
    RequireDatabaseFile(*def);
    try {
      Ref<ado::Recordset> rows = def->GetConnection(brnDSEnsureOpenConnection)
                                     ->Execute(SqlForProvider("SELECT * FROM [tblMacros]", def->ProviderType));
      // cell() turns a negative index from FindField into an empty cell, so a table lacking one of
      // these columns still lists instead of failing.
      int name = rows->FindField("tName"), function = rows->FindField("tFunctionName"), type = rows->FindField("nType");
      auto cell = [&](int column) { return column < 0 ? std::string() : ToText(rows->Value(column)); };
      for (; !rows->Eof(); rows->MoveNext()) cells.push_back({cell(name), cell(function), cell(type)});
      CloseRecordset(rows);
    } catch (const AutomationError& e) {
      throw DatabaseError("data store " + std::to_string(def->DSType) + " (" + def->DatabaseName +
                          "): macros: " + e.info().description);
    }
  }
  WriteTable({"Name", "Function", "Type"}, cells, out);
}

}  // namespace qd::qdsql
