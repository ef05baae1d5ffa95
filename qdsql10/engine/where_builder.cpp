// WHERE clause: conditions in key order, each solved by the expression solver;
// a condition with children opens a group, a drop in level closes groups.
//
// Placement: a group opens only when its first condition is emitted, so a
// group whose conditions all drop out leaves nothing; a condition's connector
// is written only when another condition follows it, after the groups that
// close in between, so connectors are never dangling or doubled and each
// emitted condition keeps its own row's connector. Groups still open at the
// end are closed; parentheses always balance.
#include "qdsql10/engine/where_builder.h"

#include <vector>

#include "base/text.h"
#include "base/text_compare.h"
#include "common/event_logger.h"
#include "common/report.h"
#include "host/utilities.h"
#include "platform/scripting/dictionary.h"
#include "qdsql10/conditions/expression_col.h"
#include "qdsql10/conditions/expression_solver.h"
#include "qdsql10/engine/sql_engine.h"
#include "qdsql10/engine/sql_expression_ext.h"
#include "qdsql10/engine/where_text.h"
#include "qdsql10/macros/macro_collection.h"
#include "qdsql10/sql/sql_literals.h"

namespace qd {

namespace {

constexpr std::string_view kClass = "CQdSQLEngine";

// A connector as stored, when it is AND or OR (any case, blanks around);
// anything else would change the statement and is replaced by AND.
std::string SafeConnector(const CQdExpression& e) {
  std::string normalized = basSqlLiterals::NormalizeOperator(e.AndOr);
  if (normalized.empty() || normalized == "AND" || normalized == "OR") return e.AndOr;
  Trace(std::string(kClass) + ".GetWhereFromExpressions, Connector [" + e.AndOr +
            "] is not AND or OR; AND used, Row:" + std::to_string(e.Row),
        QdLogNormal, QdEventWarning);
  return "AND";
}

}  // namespace

std::string BuildWhereClause(CQdSQLEngine& engine, const Variant& QueryDefinition, const Variant& lngDtsRecordID,
                             const Variant& recRevisionHistory) {
  Ref<CQdExpressionCol> expressions;
  if (ado::Recordset* rs = RecordsetOf(QueryDefinition)) {
    expressions = MakeRef<CQdExpressionCol>();
    expressions->Load(rs);
  } else if (QueryDefinition.IsObject()) {
    expressions = Ref<CQdExpressionCol>(dynamic_cast<CQdExpressionCol*>(QueryDefinition.AsObject()));
  }
  auto arguments = MakeRef<scripting::Dictionary>();
  arguments->Add(Variant(2), lngDtsRecordID.IsMissing() ? Variant(0) : lngDtsRecordID);
  arguments->Add(Variant(4), recRevisionHistory.IsMissing() ? Variant::Nothing() : recRevisionHistory);
  if (!expressions) {
    Trace(std::string(kClass) + ".GetWhere, No oExpressions object", QdLogNormal, QdEventWarning);
    return {};
  }
  return engine.GetWhereFromExpressions(expressions, Variant(arguments), Variant::Nothing());
}

namespace {

std::string BuildFromExpressions(CQdSQLEngine& engine, Report& report, WhereText& where,
                                 const Ref<CQdExpressionCol>& oExpressions, const Variant& dictMacroArguments,
                                 const Variant& dictParameters) {
  report.At(10);
  auto solver = MakeRef<CQdExpressionSolver>();
  solver->Initialize(engine.Fields(), engine.ProviderType(), engine.AllDataStores(),
                     Ref<CQdMacroCollection>(dynamic_cast<CQdMacroCollection*>(engine.Macros().get())));
  report.At(20);
  if (!oExpressions || oExpressions->Count() == 0) return std::string();
  CQdSQLExpressionExt dump;
  dump.Init(oExpressions);
  Trace(std::string(kClass) + ".GetWhereFromExpressions, Current expressions : " + dump.PrintRows());
  report.At(30);
  std::vector<Ref<CQdExpression>> ordered = oExpressions->Ordered();
  int32_t previousLevel = 0;
  for (size_t i = 0; i < ordered.size(); ++i) {
    CQdExpression* e = ordered[i].get();
    if (!e) continue;
    report.At(40);
    if (i > 0) where.CloseLevels(previousLevel, e->Level);
    if (i == 0 ? e->Child != 0 : e->Child >= 1) where.Open(i);
    report.At(50);
    std::string sql = solver->Solve(*e, engine.ChoiceFieldsByValue_Where(), dictMacroArguments, dictParameters);
    if (!IsBlank(sql, " ")) where.Condition(i, sql, SafeConnector(*e));
    previousLevel = e->Level;
  }
  report.At(60);
  std::string text = where.Finish();
  Trace(std::string(kClass) + ".GetWhereFromExpressions, Where:" + text, QdLogDetail);
  return text;
}

}  // namespace

std::string CQdSQLEngine::GetWhereFromExpressions(const Ref<CQdExpressionCol>& oExpressions,
                                                  const Variant& dictMacroArguments, const Variant& dictParameters) {
  WhereText where;
  Report report(kClass, "GetWhereFromExpressions", &SharedApplicationLogger());
  report.Form(Report::LineForm::Comma);
  return Guard(report, [&] {
    try {
      return SqlForProvider(
          BuildFromExpressions(*this, report, where, oExpressions, dictMacroArguments, dictParameters), providerType_);
    } catch (...) {
      report.Details("Where:" + where.Text());
      throw;
    }
  });
}

}  // namespace qd
