#pragma once
// CQdSQLEngine: turns field IDs into the FROM, SELECT, WHERE and ORDER BY
// texts of a SELECT statement for the data store that runs it.
//
//   auto engine = MakeRef<CQdSQLEngine>();
//   engine->Initialize(project->DataStores(), project->Fields(), 2);
//   std::string from = engine->GetFrom(ids);       // first: sets the table aliases
//   std::string select = engine->GetSelect(shown);
//   std::string order = engine->GetOrderBy(sorts);

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "common/cqd_string.h"
#include "host/data_store.h"
#include "host/field.h"
#include "platform/automation/object.h"
#include "qdsql10/engine/joins.h"
#include "qdsql10/sql/qd_brn_int.h"
#include "qdsql10/sql/sql_field.h"

namespace qd {

class CQdOrderByExpression;
class CQdExpressionCol;

class CQdSQLEngine : public Object, public IQdSQLEngine {
 public:
  CQdSQLEngine();
  ~CQdSQLEngine() override;
  const ClassInfo* Class() const override;

  // --- set-up ---------------------------------------------------------------
  // Builds a new working set from the project's fields and keeps the stores,
  // the executer's provider type and the macros. Failures are logged and raised.
  void Initialize(Ref<CQdDataStoreCollection> oAllDataStores, Ref<CQdFieldCollection> oProjectFields,
                  int32_t lngExecuterProviderType, Ref<Object> oMacros = nullptr);
  // Late-bound form of the above (typed checks of the objects).
  void Initialize(const Variant& oAllDataStores, const Variant& oProjectFields, const Variant& lngExecuterProviderType,
                  const Variant& oMacros);

  // IQdSQLEngine
  Variant GetMemoFields() override;
  void Initialize(const Variant& oAllDataStores, const Variant& oProjectFields, const Variant& objExecuterDS,
                  const Variant& oMacros, const Variant& extraArg) override;

  // --- clauses ----------------------------------------------------------------
  // The FROM clause for every field the query needs; sets each field's table alias.
  std::string GetFrom(const Variant& varArrayOfAllFieldIDs, Ref<CQdJoinedTableCol>* oJoinedTables_Out = nullptr);
  // The SELECT list (each element on its own line, starting with CR LF).
  std::string GetSelect(const Variant& varSelectFieldIDs);
  // The WHERE clause, built by the condition library when it is linked in.
  std::string GetWhere(const Variant& QueryDefinition, const Variant& lngDtsRecordID = Variant::Missing(),
                       const Variant& recRevisionHistory = Variant::Missing());
  // The worker of GetWhere (where_builder.cpp): the conditions in key order,
  // solved, with parentheses and connectors; "" for none. Failures are logged and raised.
  std::string GetWhereFromExpressions(const Ref<CQdExpressionCol>& oExpressions, const Variant& dictMacroArguments,
                                      const Variant& dictParameters = Variant::Nothing());
  // The ORDER BY list of an array of CQdOrderByExpression; never raises.
  std::string GetOrderBy(const Variant& varSortExpressions);

  // --- properties -------------------------------------------------------------
  // An empty template reads as (and becomes) "%1:%2".
  std::string FieldAliasTemplate();
  void FieldAliasTemplate(std::string value) { fieldAliasTemplate_ = std::move(value); }
  bool ChoiceFieldsByValue() const noexcept { return choiceByValueWhere_; }
  void ChoiceFieldsByValue(bool value) noexcept { choiceByValueSelect_ = choiceByValueWhere_ = value; }
  bool ChoiceFieldsByValue_Select() const noexcept { return choiceByValueSelect_; }
  void ChoiceFieldsByValue_Select(bool value) noexcept { choiceByValueSelect_ = value; }
  bool ChoiceFieldsByValue_Where() const noexcept { return choiceByValueWhere_; }
  void ChoiceFieldsByValue_Where(bool value) noexcept { choiceByValueWhere_ = value; }
  // The working set (null before Initialize).
  const Ref<CQdSQLFieldCol>& Fields() const noexcept { return fields_; }

  // --- state the clause builders and the condition library read ----------------
  int32_t ProviderType() const noexcept { return providerType_; }
  const Ref<CQdDataStoreCollection>& AllDataStores() const noexcept { return dataStores_; }
  const Ref<Object>& Macros() const noexcept { return macros_; }
  CQdDataStore* ExecuterDataStore() const noexcept { return executer_.get(); }
  const std::string& MainTableName() const noexcept { return mainTableName_; }
  int32_t MainTableDSType() const noexcept { return mainTableDSType_; }
  int32_t InstanceNumber() const noexcept { return instance_; }

  // Main table and target data store of a set of field IDs; false (logged)
  // when no field was found or the store lookup failed.
  bool GetSQLTargetPlatformInfo(const Variant& varFieldIDs, std::string& strTargetTableName,
                                Ref<CQdDataStore>& oTargetDS);

  // Table naming (library-internal).
  std::string GetDerivedTableName(const std::string& strTableName, const CQdDataStore* oJoinedDS,
                                  const CQdDataStore* oReferenceDS);
  std::string GetLinkedDSName(const CQdDataStore& oDataStore);
  std::string CreateInstanceNumber(const std::string& strTableName, int32_t lngInstance, const std::string& strSuffix);
  std::string GetTableAlias(const std::string& strTableName, int32_t lngInstance, const std::string& strSuffix);

 private:
  void RequireFields() const;
  Ref<CQdField> GetFirstIfSameSrc(const Variant& varFieldIDs);
  CQdDataStore* StoreOfType(int32_t dsType) const;

  Ref<CQdJoinedTableCol> GetAllJoins(const Variant& ids, const std::string& mainTable, const CQdDataStore* target);
  void GetJoinForField(CQdSQLField& field, const std::string& mainTable, CQdJoinedTableCol& joins,
                       const CQdDataStore* target);
  void GetJoinedTable_Data(CQdSQLField& field, const std::string& mainTable, CQdJoinedTableCol& joins,
                           const CQdDataStore* target);
  bool SetJoinConditionFields(CQdJoinCondition& condition, const std::string& mainTable, CQdJoinedTableCol& joins,
                              const CQdDataStore* target, const std::string& step);
  void GetJoinedTable_Dictionary(CQdSQLField& field, const std::string& mainTable, CQdJoinedTableCol& joins,
                                 const CQdDataStore* target);
  std::string GenerateFromClause(const CQdJoinedTableCol& joins, const std::string& mainTable,
                                 const CQdDataStore* target);
  // The entry (never written as a join) under which a main table is reached;
  // its alias, instance 0 when it is the first entry of that table.
  std::string RegisterMainTable(const std::string& tableName, int32_t dsType, CQdJoinedTableCol& joins,
                                const CQdDataStore* target);
  // The main table stored by the same-source search is the target of this statement.
  bool StoredMainTableApplies(const std::string& mainTable, const CQdDataStore* target) const;

  std::string GetSelectElement(CQdSQLField& field);
  std::string GetFieldAlias(const CQdSQLField& field);
  bool HandleMemoFields(const CQdField& field);

  std::string ExpandSingleOrderByExpression(const CQdOrderByExpression* expression, const CQdSQLFieldCol& fields);
  std::string ExpandSortCriteria(const std::string& criteria);

  Ref<CQdSQLFieldCol> fields_;
  Ref<CQdDataStoreCollection> dataStores_;
  Ref<Object> macros_;
  int32_t providerType_ = 0;
  Ref<CQdDataStore> executer_;
  std::string fieldAliasTemplate_;
  bool choiceByValueSelect_ = true;
  bool choiceByValueWhere_ = true;
  std::vector<Variant> memoFields_;
  std::string mainTableName_;
  int32_t mainTableDSType_ = 0;
  // Fields whose joins are being built, innermost last (a link cycle is refused).
  std::vector<const CQdSQLField*> joining_;
  std::unique_ptr<CQdString> aliasTemplate_, sameServerTemplate_, otherServerTemplate_;
  int32_t instance_;
};

}  // namespace qd
