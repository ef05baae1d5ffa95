// CQdSQLEngine::GetSelect: the column list with field aliases; long-text
// fields join the memo-field list.
#include <string>
#include <unordered_map>
#include <unordered_set>

#include "base/text_compare.h"
#include "common/report.h"
#include "common/string_manipulation.h"
#include "host/utilities.h"
#include "platform/automation/safe_array.h"
#include "qdsql10/engine/sql_engine.h"
#include "qdsql10/sql/query_engine_module.h"
#include "qdsql10/sql/sql_literals.h"
#include "qdsql10/sql/where_helper.h"

namespace qd {

namespace {
constexpr std::string_view kClass = "CQdSQLEngine";

}

// Skips repeated IDs and also repeated element text compared ignoring case, so two IDs that
// produce the same text appear once. Each kept element is written on its own line, followed by a
// comma.
std::string CQdSQLEngine::GetSelect(const Variant& varSelectFieldIDs) {
  Report report(kClass, "GetSelect", &SharedApplicationLogger());
  report.Form(Report::LineForm::Comma);
  return Guard(report, [&] {
    report.At(10);
    std::string list;
    if (varSelectFieldIDs.IsArray()) {
      const SafeArray& ids = *varSelectFieldIDs.AsArray();
      std::unordered_set<int32_t> handled;
      // Elements already in the list, compared without regard to case (ItemExists).
      std::unordered_set<std::string> elements;
      for (int32_t i = ids.LBound(); i <= ids.UBound(); ++i) {
        report.At(20);
        int32_t id = ids.At(i).ToLong();
        if (handled.count(id)) continue;
        RequireFields();
        CQdSQLField* field = fields_->Item(id);
        // Unknown IDs are skipped and not added to handled.
        if (!field) continue;
        report.At(30);
        std::string element = GetSelectElement(*field);
        if (elements.insert(FoldCase(element)).second) {
          list += "\r\n";
          list += element;
          list += ',';
        }
        handled.insert(id);
      }
    }
    report.At(40);
    list = QdStrMan_Trim(list);
    // The last element always carries a trailing comma, which is dropped after trimming.
    if (!list.empty() && list.back() == ',') list.pop_back();
    return SqlForProvider(list, providerType_);
  });
}

// Stores on the field the name its column goes by in the select list: the alias when one is
// produced, otherwise the column expression itself.
std::string CQdSQLEngine::GetSelectElement(CQdSQLField& field) {
  Report report(kClass, "GetSelectElement", &SharedApplicationLogger());
  report.LineLabel(", Line #");
  return Guard(report, [&] {
    report.At(10);
    std::string column =
        basQueryEngine::GetDtsFieldName(field, providerType_, choiceByValueSelect_, false, executer_.get());
    report.At(20);
    std::string alias = GetFieldAlias(field);
    std::string element;
    if (!alias.empty()) {
      field.SqlFieldAlias = alias;
      element = column + " AS " + alias;
    } else {
      field.SqlFieldAlias = column;
      element = column;
    }
    report.At(30);
    HandleMemoFields(*field.DtsField());
    return element;
  });
}

// The table, field name, ID and caption are passed to the template in that order. The table is the
// field's SQL alias with brackets removed, or the field's table name when there is no alias.
std::string CQdSQLEngine::GetFieldAlias(const CQdSQLField& field) {
  Report report(kClass, "GetFieldAlias", &SharedApplicationLogger());
  return Guard(report, [&] {
    // The template is fixed at the engine's first alias.
    if (!aliasTemplate_) aliasTemplate_ = std::make_unique<CQdString>(FieldAliasTemplate(), "%");
    const CQdField& f = *field.DtsField();
    std::string table = field.SqlTableAlias.empty() ? f.TableName : Unbracket(field.SqlTableAlias);
    return basSqlLiterals::SafeIdentifier(
        aliasTemplate_->FormatString({Variant(table), Variant(f.FieldName), Variant(f.ID), Variant(f.Caption)}));
  });
}

// Only long-text, multi-choice and memo types are recorded, each as a two-element array of field
// name and table name; other types return false.
bool CQdSQLEngine::HandleMemoFields(const CQdField& field) {
  Report report(kClass, "HandleMemoFields", &SharedApplicationLogger());
  return GuardOr(report, false, [&] {
    if (field.FieldDataType != brnLongText && field.FieldDataType != brnMultiChoice && field.FieldDataType != brnMemo)
      return false;
    memoFields_.push_back(Variant::MakeArray({Variant(field.FieldName), Variant(field.TableName)}));
    return true;
  });
}

}  // namespace qd
