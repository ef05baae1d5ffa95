// CQdSQLEngine::GetOrderBy: the sort list of an ORDER BY clause.
#include <string>

#include "common/event_logger.h"
#include "common/report.h"
#include "common/string_manipulation.h"
#include "host/utilities.h"
#include "platform/automation/safe_array.h"
#include "qdsql10/engine/order_by_expression.h"
#include "qdsql10/engine/sql_engine.h"
#include "qdsql10/sql/query_engine_module.h"
#include "qdsql10/sql/sql_literals.h"

namespace qd {

namespace {
constexpr std::string_view kClass = "CQdSQLEngine";
}

// Walks the array from LBound to UBound, so any lower bound works. Elements that are not
// CQdOrderByExpression objects, and expressions that expand to nothing, are skipped. The rest are
// joined with commas, e.g. "T.a DESC ,T.b " for a descending and an ascending sort.
std::string CQdSQLEngine::GetOrderBy(const Variant& varSortExpressions) {
  Report report(kClass, "GetOrderBy", &SharedApplicationLogger());
  return GuardOr(report, std::string(), [&] {
    std::string list;
    // A non-array argument gives an empty list without the provider conversion.
    if (!varSortExpressions.IsArray()) return list;
    const SafeArray& expressions = *varSortExpressions.AsArray();
    for (int32_t i = expressions.LBound(); i <= expressions.UBound(); ++i) {
      const Variant& item = expressions.At(i);
      auto* expression = item.IsObject() ? dynamic_cast<CQdOrderByExpression*>(item.AsObject()) : nullptr;
      if (!expression) continue;
      // Checked per usable element, so an array with no usable expression does not require fields_
      // to be set.
      RequireFields();
      std::string element = ExpandSingleOrderByExpression(expression, *fields_);
      if (element.empty()) continue;
      if (!list.empty()) list += ',';
      list += element;
    }
    return SqlForProvider(list, providerType_);
  });
}

// Returns "" for a null expression, a non-numeric SortingColumn or an ID not in fields, and the
// caller drops that entry.
std::string CQdSQLEngine::ExpandSingleOrderByExpression(const CQdOrderByExpression* expression,
                                                        const CQdSQLFieldCol& fields) {
  Report report(kClass, "ExpandSingleOrderByExpression", &SharedApplicationLogger());
  report.Form(Report::LineForm::Comma);
  return GuardOr(report, std::string(), [&]() -> std::string {
    report.At(10);
    if (!expression) return {};
    Variant column(expression->SortingColumn);
    if (!IsNumeric(column)) {
      report.Log(std::string(kClass) + ".ExpandSingleOrderByExpression, SortingColumn not a DtsFieldID.");
      return {};
    }
    report.At(20);
    CQdSQLField* field = fields.Item(column.ToLong());
    if (!field) {
      Trace(std::string(kClass) + ".strOrderByExpress, Field: " + expression->SortingColumn +
                " was not found in the field collection.",
            QdLogDetail, QdEventWarning);
      return {};
    }
    report.At(30);
    const CQdField& f = *field->DtsField();
    std::string reference;
    // "Choice Order" on a choice field sorts by the nChoiceID column under the field's table
    // alias. With no alias the reference stays empty and the entry is dropped. Any other case uses
    // the regular column name.
    if (QdStrMan_StartsWith(QdStrMan_Trim(expression->Criteria), "Choice Order") && f.IsChoiceField) {
      if (!field->SqlTableAlias.empty())
        reference = field->SqlTableAlias + "." + basSqlLiterals::SafeIdentifier("nChoiceID");
    } else {
      report.At(40);
      reference = basQueryEngine::GetDtsFieldName(*field, providerType_, choiceByValueSelect_, true, executer_.get());
    }
    report.At(50);
    std::string element;
    if (!reference.empty()) element = reference + " " + ExpandSortCriteria(expression->Criteria);
    report.At(60);
    // Runs for every resolved field, even one whose reference came out empty.
    HandleMemoFields(f);
    return element;
  });
}

// Only the ending of the trimmed text matters: "Descending" or anything ending in "Last" gives
// "DESC ", and everything else gives "", which sorts ascending.
std::string CQdSQLEngine::ExpandSortCriteria(const std::string& criteria) {
  Report report(kClass, "ExpandSortCriteria", &SharedApplicationLogger());
  return GuardOr(report, std::string(), [&] {
    std::string trimmed = QdStrMan_Trim(criteria);
    if (QdStrMan_EndsWith(trimmed, "Last") || QdStrMan_EndsWith(trimmed, "Descending")) return std::string("DESC ");
    return std::string();
  });
}

}  // namespace qd
