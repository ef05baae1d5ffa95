#include "tools/qdsql/listings.h"

#include <string>
#include <vector>

#include "platform/automation/safe_array.h"
#include "qdsql10/macros/macro_collection.h"
#include "tools/qdsql/row_writer.h"

namespace qd::qdsql {

void ListFields(CQdProject& project, std::ostream& out) {
  std::vector<std::vector<std::string>> cells;
  Variant keys = project.Fields()->Keys();
  for (const Variant& key : keys.AsArray()->Elements()) {
    const CQdField* f = project.Fields()->Find(key.ToLong());
    if (!f) continue;
    std::string choice;
    if (f->IsChoiceField) choice = f->FieldValueTable + " (store " + std::to_string(f->ValueTableDSType) + ")";
    std::string link = f->RelationShipType == -1 ? "main table" : f->LinkDefinition;
    if (f->LinkFieldID > 0) link += " via field " + std::to_string(f->LinkFieldID);
    cells.push_back({std::to_string(f->ID), f->Caption, f->TableName + "." + f->FieldName,
                     std::to_string(f->TableDSType), std::to_string(f->FieldDataType), choice, link});
  }
  WriteTable({"ID", "Caption", "Column", "Store", "Type", "Choice values", "Join"}, cells, out);
}

void ListMacros(const Ref<Object>& macros, std::ostream& out) {
  std::vector<std::vector<std::string>> cells;
  if (auto* collection = dynamic_cast<CQdMacroCollection*>(macros.get())) {
    Variant items = collection->Items();
    if (items.IsArray())
      for (const Variant& item : items.AsArray()->Elements()) {
        auto* macro = dynamic_cast<CQdMacro*>(item.AsObject());
        if (!macro) continue;
        cells.push_back({macro->Name(), macro->FunctionName(), std::to_string(macro->MacroType())});
      }
  }
  WriteTable({"Name", "Function", "Type"}, cells, out);
}

}  // namespace qd::qdsql
