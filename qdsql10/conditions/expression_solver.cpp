/*
 * Turns one stored condition into SQL text "field operator value" for a given field set, database
 * provider, data stores and macros. Initialize must run first. Solve then applies SolveField,
 * SolveOperator and SolveValue in that order; each one fills its Modified part only while that
 * part is still empty, so a part set earlier, by a macro or by an earlier step, is kept. Any step
 * may call Reject, which sets rejected_. Solve then rewrites the whole condition as "-1 = 0", and
 * SolveValue leaves ModifiedValue unset. Choice fields are turned into choice IDs through queries
 * against their values data store, and known choice texts are cached for the solver's lifetime.
 */
#include "qdsql10/conditions/expression_solver.h"

#include <cmath>
#include <cstdlib>

#include "base/text.h"
#include "base/text_compare.h"
#include "common/class_id_generator.h"
#include "common/cqd_string.h"
#include "common/event_logger.h"
#include "common/report.h"
#include "host/field.h"
#include "host/utilities.h"
#include "qdsql10/sql/config_reader.h"
#include "qdsql10/sql/query_engine_module.h"
#include "qdsql10/sql/sql_literals.h"
#include "qdsql10/sql/where_helper.h"

namespace qd {

namespace {

// Class name used in the reports and traces of this file.
constexpr std::string_view kClass = "CQdExpressionSolver";
using namespace basSqlLiterals;

// Removes space characters only; FormatConstant uses it so an operator written as "I N" still
// compares as IN.
std::string WithoutBlanks(const std::string& text) {
  std::string out;
  for (char c : text)
    if (c != ' ') out += c;
  return out;
}

// Swaps the side of an ordering comparison, for example "<" becomes ">"; any other operator gives
// "", which OnConvertToChoiceField treats as not convertible.
std::string MirrorOperator(const std::string& op) {
  if (op == "<") return ">";
  if (op == "<=") return ">=";
  if (op == ">") return "<";
  if (op == ">=") return "<=";
  return "";
}

// Null for Nothing as well as for non-objects, so callers can test the macro arguments in one
// step.
Object* DictionaryOf(const Variant& value) {
  return value.IsObject() && !value.IsNothing() ? value.AsObject() : nullptr;
}

// The two bounds of a Between value: split at the first AND outside quotes.
bool SplitBetween(const std::string& text, std::string& low, std::string& high) {
  // Quotes toggle at every apostrophe, so a doubled '' toggles twice and stays inside the text.
  // Only a space can start a match: "'a and b' AND 'c'" splits into "'a and b'" and "'c'". False
  // when no " and " lies outside quotes or when either side trims to empty.
  bool quoted = false;
  for (size_t i = 0; i + 5 <= text.size(); ++i) {
    if (text[i] == '\'') quoted = !quoted;
    if (quoted || text[i] != ' ') continue;
    if (EqualsNoCase(std::string_view(text).substr(i, 5), " and ")) {
      low = Trim(std::string_view(text).substr(0, i), " ");
      high = Trim(std::string_view(text).substr(i + 5), " ");
      return !low.empty() && !high.empty();
    }
  }
  return false;
}

// Field data types of numbers (the codes of whole, decimal and currency
// columns); other types not named by the formatting are written as given.
bool IsNumberFieldType(int32_t type) {
  switch (type) {
    case 2:    // small integer
    case 3:    // integer
    case 4:    // single
    case 5:    // double
    case 6:    // currency
    case 14:   // decimal
    case 16:   // tiny integer
    case 17:   // unsigned tiny integer
    case 18:   // unsigned small integer
    case 19:   // unsigned integer
    case 20:   // big integer
    case 21:   // unsigned big integer
    case 131:  // numeric
      return true;
    default: return false;
  }
}

// The SQL operator the condition will be written with.
std::string SqlOperatorOf(const CQdExpression& e) {
  // The operator that solving has already settled on, if any, takes the place of the stored one;
  // both are normalized before comparison.
  return NormalizeOperator(e.ModifiedOperator.empty() ? e.Operator : e.ModifiedOperator);
}

}  // namespace

CQdExpressionSolver::CQdExpressionSolver() : instance_(basClassIDGenerator::NextInstanceID()) {
  ReportCreated(kClass, instance_, &SharedApplicationLogger());
}

CQdExpressionSolver::~CQdExpressionSolver() { ReportTerminating(kClass, instance_, &SharedApplicationLogger()); }

// Without a macro collection an empty one is made; ExpandMacro is only reached after IsMacro has
// found the name.
void CQdExpressionSolver::Initialize(Ref<CQdSQLFieldCol> fields, int32_t providerType,
                                     Ref<CQdDataStoreCollection> allDataStores, Ref<CQdMacroCollection> macros) {
  Report report(kClass, "Initialize", &SharedApplicationLogger());
  Guard(report, [&] {
    fields_ = std::move(fields);
    providerType_ = providerType;
    dataStores_ = std::move(allDataStores);
    macros_ = macros ? std::move(macros) : MakeRef<CQdMacroCollection>();
  });
}

bool CQdExpressionSolver::IsMacro(const std::string& name) const { return macros_ && macros_->Exists(name); }

std::string CQdExpressionSolver::ExpandMacro(const std::string& name, const Variant& arguments) {
  return ToText(macros_->Expand(name, arguments));
}

// Null when there is no field set, the ID is unknown, or the SQL field has no data-store field.
CQdField* CQdExpressionSolver::FieldOf(int32_t fieldID) const {
  if (!fields_ || !fields_->Exists(fieldID)) return nullptr;
  CQdSQLField* field = fields_->Item(fieldID);
  return field ? field->DtsField() : nullptr;
}

// The store is looked up by the field's ValueTableDSType; a missing collection or store raises
// ObjectRequired instead of returning null.
CQdDataStore* CQdExpressionSolver::ValuesStore(const CQdField& field) const {
  if (!dataStores_) RaiseError(err::ObjectRequired);
  Ref<CQdDataStore> store = dataStores_->Item(field.ValueTableDSType);
  if (!store) RaiseError(err::ObjectRequired);
  return store.get();
}

// PostgreSQL's LIKE compares with case; ILIKE compares as SQL Server's default
// collation does. Other providers get the operator as it is.
std::string CQdExpressionSolver::PostgresOperator(const std::string& op) const {
  if (providerType_ != brnProviderPostgreSQL) return op;
  // Matching uses the normalized form, so "not like" becomes "NOT ILIKE"; an operator that is not
  // changed comes back exactly as given, not normalized.
  std::string normal = NormalizeOperator(op);
  if (normal == "LIKE") return "ILIKE";
  if (normal == "NOT LIKE") return "NOT ILIKE";
  return op;
}

// Only sets the flag and writes a warning; the caller must still return. Solve acts on the flag
// after all three steps.
void CQdExpressionSolver::Reject(const CQdExpression& e, const std::string& why) {
  rejected_ = true;
  Trace(std::string(kClass) + ".Solve, Condition never true: " + why + ", Row:" + std::to_string(e.Row) +
            ", FieldID:" + std::to_string(e.FieldID),
        QdLogNormal, QdEventWarning);
}

void CQdExpressionSolver::CheckChoiceText(const CQdExpression& e, CQdField& field, const std::string& text) {
  // Checks only single-choice fields whose value is a text (not a choice ID), non-blank, and
  // compared with =, <> or !=.
  if (field.FieldDataType != brnSingleChoice || e.ValueType() == kValueTypeChoiceID || IsBlank(text, " ")) return;
  std::string op = SqlOperatorOf(e);
  if (op != "=" && op != "<>" && op != "!=") return;
  // The cache is keyed by values table and text, so each pair is looked up once per solver; the
  // entry is inserted as true and then overwritten with the lookup result. A miss only warns here
  // and does not reject.
  auto [known, added] = knownChoices_.try_emplace({field.FieldValueTable, text}, true);
  if (added) known->second = ConvertSingleChoiceFieldValue(field, text) != kNoChoiceIDText;
  if (known->second) return;
  Trace(std::string(kClass) + ".Solve, Choice text [" + text + "] names no choice of the values table " +
            field.FieldValueTable + ", Row:" + std::to_string(e.Row) + ", FieldID:" + std::to_string(e.FieldID),
        QdLogNormal, QdEventWarning);
}

// All three parts are set, so the returned text is always "-1 = 0".
std::string CQdExpressionSolver::NeverTrue(CQdExpression& e) {
  e.ModifiedFieldName = "-1";
  e.ModifiedOperator = "=";
  e.ModifiedValue = "0";
  return e.ModifiedFieldName + " " + e.ModifiedOperator + " " + e.ModifiedValue;
}

std::string CQdExpressionSolver::Solve(CQdExpression& oExpression, bool fChoiceFieldsByValue,
                                       const Variant& dictMacroArguments, const Variant&) {
  Report report(kClass, "Solve", &SharedApplicationLogger());
  return GuardOr(report, std::string(), [&] {
    rejected_ = false;
    if (Object* arguments = DictionaryOf(dictMacroArguments)) {
      // Key 3 of the macro arguments is replaced on every call with the condition being solved, so
      // a macro expanded below receives the current condition. The fourth parameter is not used.
      if (arguments->Call("Exists", {Variant(3)}).IsTrue()) arguments->Call("Remove", {Variant(3)});
      arguments->Call("Add", {Variant(3), Variant(&oExpression)});
    }
    // SolveOperator may settle the field name and value itself (Update), so SolveField's result
    // can be overwritten, and SolveValue then skips a value already set.
    SolveField(oExpression, fChoiceFieldsByValue, dictMacroArguments);
    SolveOperator(oExpression, fChoiceFieldsByValue, dictMacroArguments);
    SolveValue(oExpression, fChoiceFieldsByValue, dictMacroArguments);
    // A condition that cannot be written safely, or a choice text that names
    // no choice, selects nothing rather than being left out (which would
    // select more rows than the condition allows). An empty choice text still
    // drops out: saved queries use it for "any".
    if (rejected_) return NeverTrue(oExpression);
    // The no-choice text counts only when choices are resolved to IDs; in by-value mode the same
    // text is written as it stands.
    bool noChoice = EqualsNoCase(oExpression.ModifiedValue, kNoChoiceIDText) && !fChoiceFieldsByValue;
    if (noChoice && !IsBlank(oExpression.Value, " ")) {
      Reject(oExpression, "choice text [" + oExpression.Value + "] names no choice");
      return NeverTrue(oExpression);
    }
    if (!noChoice) {
      // The PostgreSQL LIKE-to-ILIKE swap is applied only to the final operator.
      std::string result = oExpression.ModifiedFieldName + " " + PostgresOperator(oExpression.ModifiedOperator) + " " +
                           oExpression.ModifiedValue;
      Trace(std::string(kClass) + ".Solved value:" + result);
      return result;
    }
    return std::string();
  });
}

void CQdExpressionSolver::SolveField(CQdExpression& e, bool byValue, const Variant& arguments) {
  Report report(kClass, "SolveField", &SharedApplicationLogger());
  GuardOr(report, 0, [&] {
    // A field name already set is kept.
    if (!e.ModifiedFieldName.empty()) return;
    std::string name(Trim(e.FieldName, " "));
    std::string side;
    if (IsMacro(name)) {
      side = ExpandMacro(name, arguments);
    } else {
      Trace(std::string(kClass) + ".SolveField, Field is not a macro:" + name);
      if (fields_ && fields_->Exists(e.FieldID)) {
        // A value of "%1" always asks for the field's by-value name, whatever the caller passed.
        bool byValueHere = EqualsNoCase(e.Value, "%1") ? true : byValue;
        side = basQueryEngine::GetDtsFieldName(*fields_->Item(e.FieldID), providerType_, byValueHere, true, nullptr);
      } else {
        Trace(std::string(kClass) + ".SolveField, Field is not a field in the SQL fields of expression." +
              "ID:" + name + ", Expr Fld ID:" + std::to_string(e.FieldID) + ", Table:" + e.TableName);
        // A name the working set does not know stays one identifier.
        if (!name.empty()) side = SafeIdentifier(name);
        // A known table name becomes a prefix, giving the form table.field with both parts passed
        // through SafeIdentifier.
        if (!e.TableName.empty()) side = SafeIdentifier(e.TableName) + "." + side;
      }
    }
    e.ModifiedFieldName = side;
  });
}

void CQdExpressionSolver::SolveOperator(CQdExpression& e, bool byValue, const Variant& arguments) {
  Report report(kClass, "SolveOperator", &SharedApplicationLogger());
  report.Form(Report::LineForm::Comma);
  GuardOr(report, 0, [&] {
    report.At(10);
    // An operator already set is kept; otherwise the stored one is copied first, so the later
    // branches only add to it.
    if (!e.ModifiedOperator.empty()) return;
    std::string op = e.Operator;
    e.ModifiedOperator = op;
    report.At(20);
    if (IsMacro(op)) {
      e.ModifiedOperator = ExpandMacro(op, arguments);
      return;
    }
    // A disallowed operator leaves ModifiedOperator empty and rejects the whole condition.
    if (!IsAllowedOperator(op)) {
      e.ModifiedOperator.clear();
      return Reject(e, "operator [" + op + "] is not a comparison operator");
    }
    report.At(30);
    CQdField* field = FieldOf(e.FieldID);
    // Update is replaced by a constant test on the edit history: "-1 = -1" when the field was
    // changed, "-1 = 0" when not.
    if (EqualsNoCase(op, "Update")) {
      bool updated = IsFieldUpdated(e.FieldID, e.FieldName, arguments);
      e.ModifiedFieldName = "-1";
      e.ModifiedOperator = "=";
      e.ModifiedValue = updated ? "-1" : "0";
    } else if (EqualsNoCase(op, "Contains") && field) {
      report.At(40);
      SolveContains(e, field, byValue, arguments);
    } else if (field && field->IsChoiceField) {
      report.At(50);
      OnConvertToChoiceField(e, *field);
    }
  });
}

bool CQdExpressionSolver::IsFieldUpdated(int32_t fieldID, const std::string& fieldName, const Variant& arguments) {
  Report report(kClass, "IsFieldUpdated ", &SharedApplicationLogger());
  return GuardOr(report, false, [&] {
    Object* dictionary = DictionaryOf(arguments);
    // Key 4 of the macro arguments must hold the history recordset; without it the field counts as
    // not updated.
    if (!dictionary || !dictionary->Call("Exists", {Variant(4)}).IsTrue()) return false;
    ado::Recordset* history = RecordsetOf(dictionary->Get("Item", {Variant(4)}));
    if (!history) return false;
    // For "Revision Number" no filter is set, so any history row counts as an update; the filter
    // is cleared again after the test.
    if (!EqualsNoCase(fieldName, "Revision Number"))
      history->SetFilter(Variant("nModifiedDtsFieldID = " + std::to_string(fieldID)));
    bool updated = !history->Eof();
    history->SetFilter(Variant(""));
    Trace(std::string(kClass) + ".IsFieldUpdated, Field:" + std::to_string(fieldID) +
          " Updated:" + (updated ? "-1" : "0"));
    return updated;
  });
}

void CQdExpressionSolver::SolveContains(CQdExpression& e, CQdField* field, bool byValue, const Variant& arguments) {
  e.ModifiedOperator = "Like";
  int32_t dataType = field->FieldDataType;
  // Date and time fields keep the stored value, so SolveValue formats it under the Like operator.
  if (dataType == brnTime || dataType == brnDate) return;
  std::string v = e.Value;
  if (IsMacro(v)) {
    v = ExpandMacro(v, arguments);
  } else if (dataType == brnSingleChoice && !byValue && e.ValueType() != kValueTypeChoiceID) {
    std::string ids = GetLikeChoiceValIDs(*field, e.Value);
    // Matching choices turn the condition into IN over their IDs, for example "(3,7)". When none
    // match, the no-choice text stays unwrapped, so Solve turns the condition into "-1 = 0" if the
    // text is not blank.
    if (ids != e.Value && !ids.empty()) {
      e.ModifiedOperator = "IN";
      e.ModifiedValue = ids == kNoChoiceIDText ? std::string(kNoChoiceIDText) : "(" + ids + ")";
      return;
    }
  }
  e.ModifiedValue = ContainsPattern(v, providerType_);
}

std::string CQdExpressionSolver::GetLikeChoiceValIDs(CQdField& field, const std::string& text) {
  Report report(kClass, "GetLikeChoiceValIDs", &SharedApplicationLogger());
  return GuardOr(report, std::string(), [&] {
    if (field.FieldDataType != brnSingleChoice) return std::string();
    CQdDataStore* store = ValuesStore(field);
    // The values table's tName column is searched with the same contains pattern, using ILIKE for
    // a PostgreSQL store.
    std::string query = "SELECT [nID] FROM " + SafeIdentifier(field.FieldValueTable) + " WHERE [tName]" +
                        (store->ProviderType == brnProviderPostgreSQL ? " ILIKE " : "Like") +
                        ContainsPattern(text, store->ProviderType);
    query = SqlForProvider(query, store->ProviderType);
    Ref<ado::Connection> connection = store->GetConnection(brnDSEnsureOpenConnection);
    Ref<ado::Recordset> rows = connection->Execute(query);
    std::string ids;
    while (rows && !rows->Eof()) {
      if (!ids.empty()) ids += ",";
      ids += ToText(rows->Value(0));
      rows->MoveNext();
    }
    CloseRecordset(rows);
    // IDs are joined by commas; no row gives the no-choice text instead of "".
    return ids.empty() ? std::string(kNoChoiceIDText) : ids;
  });
}

bool CQdExpressionSolver::OnConvertToChoiceField(CQdExpression& e, CQdField& field) {
  Report report(kClass, "OnConvertToChoiceField", &SharedApplicationLogger());
  return GuardOr(report, false, [&] {
    // Only ordering operators are converted; the field becomes the values table's nChoiceID
    // column, which is quoted only on PostgreSQL.
    if (!field.IsChoiceField || MirrorOperator(e.Operator).empty()) return false;
    e.ModifiedFieldName = providerType_ == brnProviderPostgreSQL
                              ? SafeIdentifier(field.FieldValueTable) + "." + SafeIdentifier("nChoiceID")
                              : field.FieldValueTable + "." + "nChoiceID";
    CQdDataStore* store = ValuesStore(field);
    Ref<ado::Connection> connection = store->GetConnection(brnDSEnsureOpenConnection);
    e.ModifiedValue = std::to_string(field.LookupChoiceID(e.Value, *connection, store->ProviderType));
    // The operator is mirrored as well: a stored "<" is written as ">".
    e.ModifiedOperator = MirrorOperator(e.Operator);
    return true;
  });
}

std::string CQdExpressionSolver::ConvertSingleChoiceFieldValue(CQdField& field, const std::string& text) {
  Report report(kClass, "ConvertSingleChoiceFieldValue", &SharedApplicationLogger());
  report.Form(Report::LineForm::Comma);
  // The fallback given to GuardOr is the text unchanged, which is also the result for any type
  // other than single choice.
  return GuardOr(report, text, [&] {
    report.At(10);
    if (field.FieldDataType != brnSingleChoice) return text;
    report.At(20);
    // The field is handed its values store before ChoiceValues is read, and FindChoiceID turns the
    // text into a number written as text.
    field.ValuesDataStore(Ref<CQdDataStore>(ValuesStore(field)));
    report.At(30);
    return std::to_string(field.ChoiceValues()->FindChoiceID(text, 0));
  });
}

std::string CQdExpressionSolver::FormatConstant(const CQdExpression& e, CQdField* field, const std::string& text,
                                                bool byValue) {
  // Without a field the text is returned as given.
  if (!field) return text;
  std::string v = text;
  if (!(byValue || e.ValueType() == kValueTypeChoiceID)) v = ConvertSingleChoiceFieldValue(*field, v);
  // IN values are treated as a list and skip FormatValue; the operator is compared with its blanks
  // removed.
  if (!EqualsNoCase(WithoutBlanks(e.Operator), "IN"))
    v = CQdSQLWhereHelper().FormatValue(v, field->FieldDataType, providerType_, byValue);
  return v;
}

// The configuration template a date or date-time value is put into, or "".
static std::string ValueTemplateOf(const CQdField* field, int32_t providerType) {
  // PostgreSQL takes its template from the field type; provider 2 reads configured templates for
  // date and date-time fields; every other case gives "".
  if (field && providerType == brnProviderPostgreSQL) return PostgresValueTemplate(field->FieldDataType);
  if (!field || providerType != 2) return {};
  if (field->FieldDataType == brnDate) return basConfigReader::LoadConfigResString("420");
  if (field->FieldDataType == brnDateTime) return basConfigReader::LoadConfigResString("425");
  return {};
}

// The prefix the formatting puts before a text value ("" when none).
static std::string TextPrefixOf(const CQdField* field, int32_t providerType) {
  // The prefix is only read from configuration for provider 2 and for text-like field types; every
  // other case gives "".
  if (!field || providerType != 2) return {};
  int32_t type = field->FieldDataType;
  if (type == brnText || type == brnMemo || type == brnMultiChoice || type == brnLongText)
    return basConfigReader::LoadConfigResString("430");
  return {};
}

std::string CQdExpressionSolver::SafeConstant(const CQdExpression& e, const CQdField* field, const std::string& raw,
                                              const std::string& formatted) {
  // Decides the final value text. Each rejection returns "" after Reject, which Solve then
  // replaces with the never-true form.
  std::string op = SqlOperatorOf(e);
  if (op == "IN" || op == "NOT IN") {
    // A choice text without choice is left to Solve.
    if (formatted == kNoChoiceIDText) return formatted;
    // On PostgreSQL, a list for a field whose column is compared through lower(%1) has its texts
    // lowered to match.
    if (IsLiteralList(formatted)) {
      // PostgreSQL: the texts of the list compare without case, as lower() of the column does.
      if (providerType_ == brnProviderPostgreSQL && field && PostgresValueTemplate(field->FieldDataType) == "lower(%1)")
        return LowerListTexts(formatted);
      return formatted;
    }
    Reject(e, "value of " + op + " is not a list of constants");
    return {};
  }
  // raw is normalized so "null" or " Null " still matches the NULL keyword.
  std::string word = NormalizeOperator(raw);
  if (op == "IS" || op == "IS NOT") {
    // The null test, its keyword never quoted whatever the field's type.
    if (word == "NULL") return "NULL";
    if (op == "IS" && word == "NOT NULL") return "NOT NULL";
    Reject(e, "value of " + op + " is not Null");
    return {};
  }
  if (op == "IS NULL" || op == "IS NOT NULL") {
    // These operators carry their own NULL, so only an empty value is accepted and it stays empty.
    if (word.empty()) return {};
    Reject(e, "operator " + op + " takes no value");
    return {};
  }
  // The placeholder a caller fills in later stays bare.
  if (formatted == "%1") return formatted;
  // A date or a number that is not one would be compared as a text, which
  // selects rows the condition does not mean (on SQLite every number is below
  // every text); a LIKE pattern is a text whatever the field.
  if (field && op != "LIKE" && op != "NOT LIKE") {
    int32_t type = field->FieldDataType;
    bool dateField = type == brnDate || type == brnTime || type == brnDateTime;
    // Time fields accept a time text, and date and date-time fields a date text; anything else is
    // rejected instead of being compared as text.
    if (dateField && !IsDateValueText(raw, type == brnTime)) {
      Reject(e, "value [" + raw + "] is not a " + (type == brnTime ? "time" : "date") +
                    " (yyyy-mm-dd, yyyy/m/d or m/d/yyyy, optionally followed by h:mm[:ss])");
      return {};
    }
    if (IsNumberFieldType(type) && !IsNumberValueText(raw)) {
      Reject(e, "value [" + raw + "] is not a number");
      return {};
    }
  }
  std::string trimmed(Trim(formatted, " "));
  // A value that is already one literal is returned as formatted, untrimmed, whichever of the two
  // forms was recognized.
  if (IsSingleLiteral(formatted) || IsSingleLiteral(trimmed)) return formatted;
  // The yes/no keywords stay bare.
  if (field && field->FieldDataType == brnYesNo && (EqualsNoCase(trimmed, "True") || EqualsNoCase(trimmed, "False")))
    return trimmed;
  std::string valueTemplate = ValueTemplateOf(field, providerType_);
  // A date put into the provider's template around a literal is kept as it is.
  if (!valueTemplate.empty() && IsTemplateAroundLiteral(formatted, valueTemplate)) return formatted;
  // The formatted value as one quoted text; a text prefix the formatting put
  // before a value that was not quoted (N on SQL Server) is not part of it.
  std::string prefix = TextPrefixOf(field, providerType_);
  std::string_view text(formatted);
  // For example, with a prefix that formatted begins with, only the rest is quoted, so the prefix
  // never ends up inside the text literal.
  if (!prefix.empty() && text.substr(0, prefix.size()) == prefix) text.remove_prefix(prefix.size());
  return EscapedTextLiteral(text);
}

void CQdExpressionSolver::SolveValue(CQdExpression& e, bool byValue, const Variant& arguments) {
  Report report(kClass, "SolveValue", &SharedApplicationLogger());
  report.Form(Report::LineForm::Comma);
  GuardOr(report, 0, [&] {
    report.At(10);
    // A value already set (by a macro or by SolveOperator) is kept.
    if (!e.ModifiedValue.empty()) return;
    std::string v = e.Value;
    if (e.ValueType() == kValueTypeSecondField) {
      report.At(20);
      // A second-field value starts with the other field's ID; its by-value or by-ID column name
      // becomes the right-hand side.
      int32_t id = basSqlLiterals::LeadingNumber(v);
      if (fields_ && fields_->Exists(id)) {
        v = basQueryEngine::GetDtsFieldName(*fields_->Item(id), providerType_, byValue, true, nullptr);
      } else {
        report.At(30);
        std::string message = CQdString(basConfigReader::LoadConfigResString("FIELD_NOT_FOUND_IN_SET_OF_FIELDS"))
                                  .FormatString({Variant(e.FieldName)});
        // An unknown second field is reported in the message list and its value is written as a
        // constant checked without a field.
        MessageList().Add(message);
        v = SafeConstant(e, nullptr, v, v);
      }
    } else {
      report.At(40);
      bool fromMacro = IsMacro(v);
      if (fromMacro) v = ExpandMacro(v, arguments);
      // Expanding the macro can itself set ModifiedValue through the condition it was given, and
      // that setting wins over the expanded text.
      if (!e.ModifiedValue.empty()) {
        Trace(std::string(kClass) + ".SolveValue, ModifiedValue changed in the macro to [" + e.ModifiedValue +
              "] for expression with FieldID:" + std::to_string(e.FieldID) + ", Name:" + e.FieldName);
        v = e.ModifiedValue;
      } else {
        report.At(50);
        CQdField* field = FieldOf(e.FieldID);
        std::string low, high;
        if (fromMacro) {
          // Macro output is formatted for the field but does not pass through SafeConstant.
          v = FormatConstant(e, field, v, byValue);
        } else if (SqlOperatorOf(e) == "BETWEEN" || SqlOperatorOf(e) == "NOT BETWEEN") {
          // Each bound is a constant of its own.
          if (!SplitBetween(v, low, high)) return Reject(e, "value of " + SqlOperatorOf(e) + " is not two constants");
          // Each bound is formatted and checked on its own, so "1 AND 5" is written as the two
          // checked constants joined by " AND ".
          v = SafeConstant(e, field, low, FormatConstant(e, field, low, byValue)) + " AND " +
              SafeConstant(e, field, high, FormatConstant(e, field, high, byValue));
        } else {
          // The placeholder "%1" and by-ID mode skip the choice text check.
          if (field && byValue && v != "%1") CheckChoiceText(e, *field, v);
          v = SafeConstant(e, field, v, FormatConstant(e, field, v, byValue));
        }
      }
    }
    report.At(60);
    // After a rejection ModifiedValue stays empty and Solve writes the never-true form instead.
    if (!rejected_) e.ModifiedValue = v;
  });
}

}  // namespace qd
