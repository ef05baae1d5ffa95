// CQdSQLEngine: state, set-up, properties, the main-table search and table
// naming. The clause builders are in from_clause.cpp, select_clause.cpp and
// order_by_clause.cpp.
#include "qdsql10/engine/sql_engine.h"
#include "qdsql10/sql/sql_literals.h"

#include <atomic>

#include "base/text_compare.h"
#include "common/class_id_generator.h"
#include "common/event_logger.h"
#include "common/report.h"
#include "host/utilities.h"
#include "platform/automation/safe_array.h"
#include "qdsql10/engine/where_builder.h"
#include "qdsql10/engine/where_clause.h"
#include "qdsql10/sql/config_reader.h"
#include "qdsql10/sql/query_engine_module.h"

namespace qd {

namespace {

constexpr std::string_view kClass = "CQdSQLEngine";

// Process-wide and atomic, so SetWhereClauseBuilder can swap the builder while engines read it. A
// null builder makes GetWhere log a warning and return "".
std::atomic<WhereClauseBuilder> g_whereBuilder{&BuildWhereClause};

}  // namespace

void SetWhereClauseBuilder(WhereClauseBuilder builder) noexcept { g_whereBuilder.store(builder); }
WhereClauseBuilder GetWhereClauseBuilder() noexcept { return g_whereBuilder.load(); }

CQdSQLEngine::CQdSQLEngine() : memoFields_(1), instance_(basClassIDGenerator::NextInstanceID()) {
  ReportCreated(kClass, instance_, &SharedApplicationLogger());
}

CQdSQLEngine::~CQdSQLEngine() { ReportTerminating(kClass, instance_, &SharedApplicationLogger()); }

// Raises unless an Initialize overload has loaded fields_. The clause builders call it before each
// field lookup.
void CQdSQLEngine::RequireFields() const {
  if (!fields_) RaiseError(err::ObjectVariableNotSet);
}

// Finds the store registered for a data-store type; raises when no store collection has been set.
CQdDataStore* CQdSQLEngine::StoreOfType(int32_t dsType) const {
  if (!dataStores_) RaiseError(err::ObjectVariableNotSet);
  return dataStores_->Item(dsType).get();
}

// --- set-up -------------------------------------------------------------------

void CQdSQLEngine::Initialize(Ref<CQdDataStoreCollection> oAllDataStores, Ref<CQdFieldCollection> oProjectFields,
                              int32_t lngExecuterProviderType, Ref<Object> oMacros) {
  // macros_ is assigned before the field check, so a missing field collection raises with the new
  // macros kept but fields_, dataStores_ and the provider unchanged. The field wrappers are built
  // in a new collection and only then replace fields_.
  Report report(kClass, "Initialize", &SharedApplicationLogger());
  Guard(report, [&] {
    macros_ = std::move(oMacros);
    auto fields = MakeRef<CQdSQLFieldCol>();
    if (!oProjectFields) RaiseError(err::ObjectVariableNotSet);
    fields->LoadFromDtsFields(*oProjectFields);
    fields_ = fields;
    dataStores_ = std::move(oAllDataStores);
    providerType_ = lngExecuterProviderType;
  });
}

void CQdSQLEngine::Initialize(const Variant& oAllDataStores, const Variant& oProjectFields,
                              const Variant& lngExecuterProviderType, const Variant& oMacros) {
  Report report(kClass, "Initialize", &SharedApplicationLogger());
  Guard(report, [&] {
    Ref<CQdDataStoreCollection> stores = RefCast<CQdDataStoreCollection>(oAllDataStores.ToObject());
    Ref<Object> fieldsObject = oProjectFields.ToObject();
    // A missing or empty macros argument means no macros.
    Ref<Object> macros = oMacros.IsMissing() || oMacros.IsEmpty() ? nullptr : oMacros.ToObject();
    int32_t provider = lngExecuterProviderType.ToLong();
    macros_ = macros;
    auto fields = MakeRef<CQdSQLFieldCol>();
    if (!fieldsObject) RaiseError(err::ObjectVariableNotSet);
    fields->LoadFromDtsFields(*fieldsObject);
    fields_ = fields;
    dataStores_ = stores;
    providerType_ = provider;
  });
}

// Returns the entries appended by HandleMemoFields during GetSelect and GetOrderBy, as an array.
Variant CQdSQLEngine::GetMemoFields() { return Variant(SafeArray::FromVector(memoFields_)); }

// Checks every argument before changing anything, and each wrong type logs a warning and returns.
// Macros may be missing, empty, Nothing or an object whose type name is CQdMacroCollection. The
// provider type is read from the executer store's GeneralProviderType, and executer_ is set after
// the typed Initialize.
void CQdSQLEngine::Initialize(const Variant& oAllDataStores, const Variant& oProjectFields,
                              const Variant& objExecuterDS, const Variant& oMacros, const Variant& /*extraArg*/) {
  auto objectOf = [](const Variant& v) -> Object* { return v.IsObject() ? v.AsObject() : nullptr; };
  auto* stores = dynamic_cast<CQdDataStoreCollection*>(objectOf(oAllDataStores));
  auto* fields = dynamic_cast<CQdFieldCollection*>(objectOf(oProjectFields));
  auto* executer = dynamic_cast<CQdDataStore*>(objectOf(objExecuterDS));
  Object* macros = objectOf(oMacros);
  bool macrosOk = oMacros.IsMissing() || oMacros.IsEmpty() || oMacros.IsNothing() ||
                  (macros && qd::TypeName(oMacros) == "CQdMacroCollection");
  const std::string prefix = std::string(kClass) + ".IQdSQLEngine_Initialize - ";
  if (!stores) return Trace(prefix + "oAllDataStores must be a CQdDataStoreCollection", QdLogNormal, QdEventWarning);
  if (!fields) return Trace(prefix + "oProjectFields must be a CQdFieldCollection", QdLogNormal, QdEventWarning);
  if (!executer) return Trace(prefix + "objExecuterDS must be a CQdDataStore", QdLogNormal, QdEventWarning);
  if (!macrosOk) return Trace(prefix + "oMacros must be a CQdMacroCollection", QdLogNormal, QdEventWarning);

  Report report(kClass, "IQdSQLEngine_Initialize", &SharedApplicationLogger());
  report.Form(Report::LineForm::Comma);
  GuardOr(report, 0, [&] {
    report.At(20);
    int32_t provider = executer->Get("GeneralProviderType").ToLong();
    report.At(30);
    Initialize(Ref<CQdDataStoreCollection>(stores), Ref<CQdFieldCollection>(fields), provider, Ref<Object>(macros));
    report.At(40);
    executer_ = executer;
  });
}

std::string CQdSQLEngine::FieldAliasTemplate() {
  // An empty template is replaced by "%1:%2" whenever it is read.
  if (fieldAliasTemplate_.empty()) fieldAliasTemplate_ = "%1:%2";
  return fieldAliasTemplate_;
}

std::string CQdSQLEngine::GetWhere(const Variant& QueryDefinition, const Variant& lngDtsRecordID,
                                   const Variant& recRevisionHistory) {
  Report report(kClass, "GetWhere", &SharedApplicationLogger());
  report.Form(Report::LineForm::Comma);
  return Guard(report, [&] {
    report.At(10);
    // Uses whichever builder is installed at this moment and converts its text for the provider.
    if (WhereClauseBuilder builder = GetWhereClauseBuilder())
      return SqlForProvider(builder(*this, QueryDefinition, lngDtsRecordID, recRevisionHistory), providerType_);
    Trace(std::string(kClass) + ".GetWhere, No oExpressions object", QdLogNormal, QdEventWarning);
    return std::string();
  });
}

// --- main table and target data store --------------------------------------------

Ref<CQdField> CQdSQLEngine::GetFirstIfSameSrc(const Variant& varFieldIDs) {
  // Returns the first resolvable field only when every listed field that resolves has the same
  // table name, ignoring case, and the same data-store type; unknown IDs are skipped. Fields from
  // Orders and ORDERS give the first one and record it as the main table. Adding a Customers field
  // gives null and leaves the recorded main table unchanged.
  Report report(kClass, "GetFirstIfSameSrc", &SharedApplicationLogger());
  report.Form(Report::LineForm::Comma);
  return GuardOr(report, Ref<CQdField>(), [&]() -> Ref<CQdField> {
    report.At(10);
    if (!varFieldIDs.IsArray()) RaiseError(err::TypeMismatch);
    RequireFields();
    report.At(20);
    const SafeArray& ids = *varFieldIDs.AsArray();
    CQdField* first = nullptr;
    for (int32_t i = ids.LBound(); i <= ids.UBound(); ++i) {
      const CQdSQLField* wrapper = fields_->Item(ToLong(ids.At(i)));
      if (!wrapper || !wrapper->DtsField()) continue;
      CQdField* f = wrapper->DtsField();
      if (!first) {
        first = f;
        continue;
      }
      if (!EqualsNoCase(f->TableName, first->TableName) || f->TableDSType != first->TableDSType) return nullptr;
    }
    if (!first) return nullptr;
    report.At(30);
    mainTableName_ = first->TableName;
    mainTableDSType_ = first->TableDSType;
    return Ref<CQdField>(first);
  });
}

bool CQdSQLEngine::GetSQLTargetPlatformInfo(const Variant& varFieldIDs, std::string& strTargetTableName,
                                            Ref<CQdDataStore>& oTargetDS) {
  // Tries three sources in turn: the first listed field of main-table relationship type, then the
  // common table of all listed fields, then the first main-table field of the whole collection. A
  // result with an empty table name moves on to the next try. Only a null result from the last try
  // raises.
  Report report(kClass, "GetSQLTargetPlatformInfo", &SharedApplicationLogger());
  report.Form(Report::LineForm::Comma);
  return GuardOr(report, false, [&] {
    report.At(10);
    RequireFields();
    Ref<CQdField> field = SQLFieldCol_GetFirstOfType(*fields_, brnRelationshipTypeMainTable, varFieldIDs);
    report.At(20);
    if (!field || field->TableName.empty()) field = GetFirstIfSameSrc(varFieldIDs);
    report.At(30);
    if (!field || field->TableName.empty())
      field = SQLFieldCol_GetFirstOfType(*fields_, brnRelationshipTypeMainTable, Variant());
    report.At(40);
    if (!field) RaiseError(err::ObjectVariableNotSet);
    strTargetTableName = field->TableName;
    report.At(50);
    // The target store is the one registered for that field's data-store type.
    oTargetDS = StoreOfType(field->TableDSType);
    return true;
  });
}

// --- table naming -------------------------------------------------------------

std::string CQdSQLEngine::GetDerivedTableName(const std::string& strTableName, const CQdDataStore* oJoinedDS,
                                              const CQdDataStore* oReferenceDS) {
  // Checked before Report is set up: with no reference store the name is empty and only a trace is
  // logged.
  if (!oReferenceDS) {
    Trace(std::string(kClass) + ".GetDerivedTableName - objExecuterDS is Nothing for table " + strTableName,
          QdLogDetail, QdEventWarning);
    return {};
  }
  Report report(kClass, "GetDerivedTableName", &SharedApplicationLogger());
  report.Form(Report::LineForm::Comma);
  report.Details("strTableName: " + strTableName + "Executer: " + std::to_string(oReferenceDS->DSType) +
                 ", Joined: " + (oJoinedDS ? std::to_string(oJoinedDS->DSType) : std::string()));
  return GuardOr(report, std::string(), [&]() -> std::string {
    report.At(10);
    // A Jet executer names every table through GetDtsTableName with the joined store's type,
    // whatever provider that store has.
    if (oReferenceDS->ProviderType == brnProviderJet) {
      if (!oJoinedDS) RaiseError(err::ObjectVariableNotSet);
      return basSqlLiterals::SafeIdentifier(
          basQueryEngine::GetDtsTableName(strTableName, oJoinedDS->DSType, executer_.get()));
    }
    report.At(20);
    if (!oJoinedDS) RaiseError(err::ObjectVariableNotSet);
    // A table in the executer's own store needs no qualifier.
    if (oJoinedDS->DSType == oReferenceDS->DSType) return basSqlLiterals::SafeIdentifier(strTableName);
    // SQLite extension: every store is attached to the executer's connection
    // under its DatabaseName. PostgreSQL extension: every store is a schema,
    // named by its DatabaseName, of the executer's database.
    if (oReferenceDS->ProviderType == brnProviderSQLite || oReferenceDS->ProviderType == brnProviderPostgreSQL)
      return basSqlLiterals::SafeIdentifier(oJoinedDS->DatabaseName) + "." +
             basSqlLiterals::SafeIdentifier(strTableName);
    report.At(30);
    // Joined Jet stores are prefixed by GetLinkedDSName and three dots, so a database named a.b
    // appears as a_b before quoting.
    if (oJoinedDS->ProviderType == brnProviderJet)
      return basSqlLiterals::SafeIdentifier(GetLinkedDSName(*oJoinedDS)) + "..." +
             basSqlLiterals::SafeIdentifier(strTableName);
    report.At(40);
    // SQL Server stores use one of two configured templates, chosen by whether the server name
    // matches the executer's ignoring case. Each template is loaded once, cached in its own
    // member, and given the server, database and table. Any other provider pairing yields "".
    if (oJoinedDS->ProviderType == brnProviderSQLServer) {
      std::unique_ptr<CQdString>* slot = nullptr;
      const char* id = nullptr;
      if (EqualsNoCase(oJoinedDS->ServerName, oReferenceDS->ServerName)) {
        slot = &sameServerTemplate_;
        id = "210";
      } else {
        slot = &otherServerTemplate_;
        id = "211";
      }
      report.At(50);
      if (!*slot) *slot = std::make_unique<CQdString>(basConfigReader::LoadConfigResString(id));
      return (*slot)->FormatString({Variant(basSqlLiterals::SafeIdentifier(oJoinedDS->ServerName)),
                                    Variant(basSqlLiterals::SafeIdentifier(oJoinedDS->DatabaseName)),
                                    Variant(basSqlLiterals::SafeIdentifier(strTableName))});
    }
    return {};
  });
}

std::string CQdSQLEngine::GetLinkedDSName(const CQdDataStore& oDataStore) {
  Report report(kClass, "GetLinkedDSName", &SharedApplicationLogger());
  return GuardOr(report, std::string(), [&] {
    std::string name = oDataStore.DatabaseName;
    // Dots become underscores, e.g. "Sales.Db" gives "Sales_Db".
    for (char& c : name)
      if (c == '.') c = '_';
    return name;
  });
}

// Instance 0 or less returns the name plus suffix unchanged. Otherwise suffix, "_" and the
// instance are appended to the base name. If the base is bracketed, only the text inside the first
// pair is kept and requoted: a base of [Orders] with an empty suffix and instance 2 gives
// SafeIdentifier("Orders_2"). An unclosed bracket raises.
std::string CQdSQLEngine::CreateInstanceNumber(const std::string& strTableName, int32_t lngInstance,
                                               const std::string& strSuffix) {
  Report report(kClass, "CreateInstanceNumber", &SharedApplicationLogger());
  return GuardOr(report, std::string(), [&] {
    if (lngInstance <= 0) return strTableName + strSuffix;
    std::string base = basQueryEngine::GetBaseTableName(strTableName);
    std::string instance = strSuffix + "_" + std::to_string(lngInstance);
    size_t open = base.find('[');
    if (open == std::string::npos) return base + instance;
    size_t close = base.find(']', open + 1);
    if (close == std::string::npos) RaiseError(err::InvalidProcedureCall);
    return basSqlLiterals::SafeIdentifier(base.substr(open + 1, close - open - 1) + instance);
  });
}

std::string CQdSQLEngine::GetTableAlias(const std::string& strTableName, int32_t lngInstance,
                                        const std::string& strSuffix) {
  Report report(kClass, "GetTableAlias", &SharedApplicationLogger());
  return GuardOr(report, std::string(), [&] {
    // Every result passes through SafeIdentifier, including the unchanged name for instance 0 or
    // less.
    return basSqlLiterals::SafeIdentifier(CreateInstanceNumber(strTableName, lngInstance, strSuffix));
  });
}

// --- member table -----------------------------------------------------------------

const ClassInfo* CQdSQLEngine::Class() const {
  static const ClassInfo info =
      ClassBuilder<CQdSQLEngine, HostConversions>("CQdSQLEngine")
          .Method("Initialize",
                  [](CQdSQLEngine& e, Args a) { e.Initialize(a[0], a[1], a[2], a.Opt(3, Variant::Missing())); }, {3, 4})
          .Method("GetFrom",
                  [](CQdSQLEngine& e, Args a) {
                    Ref<CQdJoinedTableCol> joins;
                    std::string from = e.GetFrom(a[0], &joins);
                    // When the host passes a second argument, it receives the join collection that
                    // GetFrom filled.
                    if (a.size() > 1) a[1] = Variant(joins);
                    return from;
                  },
                  {1, 2})
          .Method("GetSelect", &CQdSQLEngine::GetSelect)
          .Method("GetWhere",
                  [](CQdSQLEngine& e, Args a) {
                    return e.GetWhere(a[0], a.Opt(1, Variant::Missing()), a.Opt(2, Variant::Missing()));
                  },
                  {1, 3})
          .Method("GetOrderBy", &CQdSQLEngine::GetOrderBy)
          .Property("FieldAliasTemplate", Getter(&CQdSQLEngine::FieldAliasTemplate),
                    Setter(&CQdSQLEngine::FieldAliasTemplate))
          .Property("ChoiceFieldsByValue", Getter(&CQdSQLEngine::ChoiceFieldsByValue),
                    Setter(&CQdSQLEngine::ChoiceFieldsByValue))
          .Property("ChoiceFieldsByValue_Select", Getter(&CQdSQLEngine::ChoiceFieldsByValue_Select),
                    Setter(&CQdSQLEngine::ChoiceFieldsByValue_Select))
          .Property("ChoiceFieldsByValue_Where", Getter(&CQdSQLEngine::ChoiceFieldsByValue_Where),
                    Setter(&CQdSQLEngine::ChoiceFieldsByValue_Where))
          .Get("Fields", &CQdSQLEngine::Fields)
          .Get("InstanceNumber", &CQdSQLEngine::InstanceNumber)
          .Build();
  return &info;
}

}  // namespace qd
