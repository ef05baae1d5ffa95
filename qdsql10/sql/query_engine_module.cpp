/*
 * Builds qualified table and column references for generated SQL. GetDtsFieldName picks the table
 * and column of a field, switching to the values table for a single-choice field compared by
 * value, and can pass the result to the where helper for provider-specific formatting.
 * GetDtsTableName adds the data store type to a table name when the table belongs to another
 * store, or always when the JetLinkByDS option is "1"; GetBaseTableName removes such a suffix. The
 * option is read once per thread and cached.
 */
#include "qdsql10/sql/query_engine_module.h"
#include "qdsql10/sql/sql_literals.h"

#include "common/global_settings.h"
#include "common/report.h"
#include "host/utilities.h"
#include "platform/automation/utf8.h"
#include "qdsql10/sql/where_helper.h"

namespace qd::basQueryEngine {

namespace {
thread_local std::optional<std::string> t_jetLinkByDS;
}

std::string GetDtsFieldName(const CQdSQLField& oField, int32_t lngProviderType, bool fChoiceFieldsByValue, bool fFormat,
                            const CQdDataStore* oExecuterDS) {
  Report report("", "GetDtsFieldName", &SharedApplicationLogger());
  report.Form(Report::LineForm::Comma);
  report.Details("FieldAlias:");
  return Guard(report, [&] {
    report.At(10);
    const CQdField* f = oField.DtsField();
    if (!f) RaiseError(err::ObjectVariableNotSet);
    bool choiceByValue = fChoiceFieldsByValue && f->FieldDataType == brnSingleChoice;
    std::string column = f->FieldName;
    std::string table = oField.SqlTableAlias;
    report.At(20);
    if (!table.empty()) {
      // Compared by ID, a choice column is read from the field's own table, not the values table.
      if (!fChoiceFieldsByValue && f->FieldDataType == brnSingleChoice)
        table = GetDtsTableName(f->TableName, f->TableDSType, oExecuterDS);
    } else {
      // Without an alias, a choice field compared by value reads from its values table and every
      // other field from its own table.
      table = choiceByValue ? f->FieldValueTable : f->TableName;
    }
    report.At(30);
    // A values table without a named name column falls back to tName.
    if (choiceByValue) column = f->ValueTableNameField.empty() ? "tName" : f->ValueTableNameField;
    std::string reference = basSqlLiterals::SafeIdentifier(table) + "." + basSqlLiterals::SafeIdentifier(column);
    report.Details("FieldAlias:" + reference);
    if (fFormat) {
      report.At(40);
      reference = CQdSQLWhereHelper().FormatColumn(reference, f->FieldDataType, lngProviderType);
    }
    return reference;
  });
}

std::string GetDtsTableName(const std::string& strTableName, int32_t lngDSType, const CQdDataStore* oExecuterDS) {
  Report report("", "GetDtsTableName", &SharedApplicationLogger());
  return GuardOr(report, std::string(), [&] {
    // Without an executer store the type is 0, so only the four fixed store types keep the bare
    // name.
    int32_t executerType = oExecuterDS ? oExecuterDS->DSType : 0;
    // With the option set, even the fixed store types get the suffix. Example: "Orders" with type
    // 5 gives "Orders_5".
    if (UseSpecialAlias()) return strTableName + "_" + std::to_string(lngDSType);
    if (lngDSType == brnLicenses || lngDSType == brnUsers || lngDSType == brnDat || lngDSType == brnDef ||
        lngDSType == executerType)
      return strTableName;
    return strTableName + "_" + std::to_string(lngDSType);
  });
}

bool UseSpecialAlias() {
  Report report("", "UseSpecialAlias", &SharedApplicationLogger());
  report.Form(Report::LineForm::Comma);
  return GuardOr(report, false, [&] {
    report.At(10);
    // Cached for the thread after the first read; SetJetLinkByDSForTesting replaces or clears the
    // cached value.
    if (!t_jetLinkByDS) t_jetLinkByDS = CQdGlobalSettings().GetGlobalSetting("Options", "JetLinkByDS");
    report.At(20);
    return *t_jetLinkByDS == "1";
  });
}

std::string GetBaseTableName(const std::string& strTableName) {
  std::string unbracketed = Unbracket(strTableName);
  size_t underscore = unbracketed.find('_');
  if (underscore == std::string::npos) return strTableName;
  // Positions count characters, 1-based: the underscore must be one of the last three.
  size_t position = utf8::CharCount(std::string_view(unbracketed).substr(0, underscore)) + 1;
  size_t length = utf8::CharCount(unbracketed);
  // Only the first underscore counts. Example: "Orders_12" puts it at position 7 of 9 characters,
  // and 7 + 3 > 9 strips it to "Orders"; for "My_Orders", 3 + 3 is not above 9, so the original
  // name, brackets included, is returned.
  if (position + 3 > length) return basSqlLiterals::SafeIdentifier(unbracketed.substr(0, underscore));
  return strTableName;
}

void SetJetLinkByDSForTesting(std::optional<std::string> value) { t_jetLinkByDS = std::move(value); }

}  // namespace qd::basQueryEngine
