#include "tools/qdsql/query_host.h"

#include <vector>

#include "platform/automation/error.h"
#include "platform/automation/safe_array.h"
#include "platform/scripting/dictionary.h"
#include "qdsql10/conditions/expression_col.h"
#include "qdsql10/conditions/parameter_solver.h"
#include "qdsql10/engine/order_by_expression.h"
#include "qdsql10/engine/sql_engine.h"
#include "qdsql10/sql/sql_statement.h"
#include "tools/qdsql/input_error.h"
#include "tools/qdsql/macro_setup.h"
#include "tools/qdsql/sqlite_attach.h"

namespace qd::qdsql {

namespace {

Variant IdArray(const std::vector<int32_t>& ids) {
  std::vector<Variant> items(ids.begin(), ids.end());
  return Variant(SafeArray::FromVector(std::move(items)));
}

void AppendUnique(std::vector<int32_t>& ids, int32_t id) {
  for (int32_t known : ids)
    if (known == id) return;
  ids.push_back(id);
}

std::string DescribeStore(const CQdDataStore& store) {
  return "data store " + std::to_string(store.DSType) + " (" + store.DatabaseName + ")";
}

// Replaces the field-value parameter tags of every condition value by the
// values the query gives; a tag without a value is bad input.
void FillParameters(CQdExpressionCol& conditions, const QueryFile& query) {
  auto values = MakeRef<scripting::Dictionary>();
  for (const auto& [id, value] : query.parameters) values->Add(Variant(id), Variant(value));
  CQdParameterSolver solver;
  for (const Ref<CQdExpression>& e : conditions.Ordered()) {
    if (!e) continue;
    Variant found = solver.Extract(Variant(e->Value), kParameterTypeFieldValue);
    if (!found.IsObject() || found.IsNothing()) continue;
    Variant keys = found.AsObject()->Call("Keys");
    if (!keys.IsArray() || keys.AsArray()->Elements().empty()) continue;
    for (const Variant& key : keys.AsArray()->Elements())
      if (!values->Exists(key))
        throw InputError(query.whereSource + ": row nRow=" + std::to_string(e->Row) +
                         ": tValue: no value for the "
                         "parameter of field " +
                         key.ToString() + " (add \"" + key.ToString() + "\" to parameters)");
    Variant replaced = solver.Replace(Variant(e->Value), Variant(values), kParameterTypeFieldValue);
    if (!replaced.IsEmpty()) e->Value = replaced.ToString();
  }
}

}  // namespace

QueryHost::QueryHost(Ref<CQdProject> project, std::string projectFile)
    : project_(std::move(project)), projectFile_(std::move(projectFile)) {
  RequireDatabaseFiles(*project_);
}

QueryHost::~QueryHost() {
  // Connections belong to the stores; close them before the stores go.
  Variant keys = project_->DataStores()->Keys();
  for (const Variant& key : keys.AsArray()->Elements())
    if (CQdDataStore* store = project_->DataStores()->Find(key.ToLong())) store->CloseConnection();
}

Ref<Object> QueryHost::Macros() {
  if (!macrosLoaded_) {
    macros_ = LoadMacroCollection(project_, projectFile_);
    macrosLoaded_ = true;
  }
  return macros_;
}

std::string QueryHost::BuildSQL(const QueryFile& query) {
  CQdFieldCollection& fields = *project_->Fields();
  auto requireField = [&](int32_t id, const std::string& entry) {
    if (!fields.Exists(id)) throw InputError(entry + ": unknown field ID " + std::to_string(id));
  };

  // The condition collection, with its parameters filled in.
  Ref<CQdExpressionCol> conditions;
  if (query.where) {
    conditions = MakeRef<CQdExpressionCol>();
    if (!conditions->Load(query.where.get()))
      throw InputError(query.whereSource + ": the condition rows cannot be read");
    for (const Ref<CQdExpression>& e : conditions->Ordered())
      if (e) requireField(e->FieldID, query.whereSource + ": row nRow=" + std::to_string(e->Row) + ": nDtsFieldID");
    FillParameters(*conditions, query);
  }

  // Every field the statement needs: SELECT, then conditions, then sorting.
  std::vector<int32_t> ids;
  for (size_t i = 0; i < query.select.size(); ++i) {
    requireField(query.select[i], query.path + ": select[" + std::to_string(i) + "]");
    AppendUnique(ids, query.select[i]);
  }
  if (conditions) {
    Variant conditionIds = conditions->GetFieldIDs();
    if (conditionIds.IsArray())
      for (const Variant& id : conditionIds.AsArray()->Elements()) {
        requireField(id.ToLong(), query.whereSource + ": field ID named by a condition");
        AppendUnique(ids, id.ToLong());
      }
  }
  std::vector<Variant> sorts;
  for (const SortColumn& sort : query.orderBy) {
    std::string entry = query.path + ": " + sort.entry + ".SortingColumn";
    size_t used = 0;
    int32_t id = 0;
    try {
      id = static_cast<int32_t>(std::stol(sort.SortingColumn, &used));
    } catch (const std::exception&) {
      used = 0;
    }
    if (used == 0 || used != sort.SortingColumn.size())
      throw InputError(entry + ": expected a field ID, found \"" + sort.SortingColumn + "\"");
    requireField(id, entry);
    AppendUnique(ids, id);
    auto expression = MakeRef<CQdOrderByExpression>();
    expression->SortingColumn = sort.SortingColumn;
    expression->Criteria = sort.Criteria;
    expression->Row = static_cast<int32_t>(sorts.size()) + 1;
    sorts.emplace_back(expression);
  }

  try {
    Ref<CQdDataStore> executer = project_->Executer();
    auto engine = MakeRef<CQdSQLEngine>();
    // The executer store itself, not only its provider: the engine names the
    // tables of other stores relative to it.
    Ref<Object> macros = Macros();
    engine->Initialize(Variant(project_->DataStores()), Variant(project_->Fields()), Variant(executer),
                       macros ? Variant(macros) : Variant::Nothing(), Variant::Missing());
    if (!engine->Fields()) throw DatabaseError("the query engine of " + query.path + " could not be set up");
    if (query.fieldAliasTemplate) engine->FieldAliasTemplate(*query.fieldAliasTemplate);
    if (query.choiceFieldsByValueSelect) engine->ChoiceFieldsByValue_Select(*query.choiceFieldsByValueSelect);
    if (query.choiceFieldsByValueWhere) engine->ChoiceFieldsByValue_Where(*query.choiceFieldsByValueWhere);

    CQdSQLStatement statement;
    statement.FromClause(engine->GetFrom(IdArray(ids)));
    statement.SelectClause(engine->GetSelect(IdArray(query.select)));
    if (conditions)
      statement.WhereClause(
          engine->GetWhere(Variant(conditions), query.recordId ? Variant(*query.recordId) : Variant::Missing(),
                           query.revisionHistory ? Variant(query.revisionHistory) : Variant::Missing()));
    statement.OrderByClause(engine->GetOrderBy(Variant(SafeArray::FromVector(std::move(sorts)))));
    return statement.GetSQL();
  } catch (const AutomationError& e) {
    // What is left after the input checks are the lookups in the data stores.
    throw DatabaseError("building the statement of " + query.path + ": " + e.info().description);
  }
}

Ref<ado::Recordset> QueryHost::Run(const std::string& sql) {
  AttachDataStores(*project_);
  Ref<CQdDataStore> executer = project_->Executer();
  try {
    return executer->GetConnection(brnDSEnsureOpenConnection)->Execute(sql);
  } catch (const AutomationError& e) {
    throw DatabaseError(DescribeStore(*executer) + ": " + e.info().description);
  }
}

}  // namespace qd::qdsql
