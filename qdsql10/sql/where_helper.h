#pragma once
// CQdSQLWhereHelper: formats a column, a value or a whole condition for a
// provider (1 Jet, 2 SQL Server) and a field data type.

#include <cstdint>
#include <string>

#include "platform/automation/object.h"
#include "qdsql10/sql/qd_brn_int.h"

namespace qd {

// Field data types that change the formatting.
enum brnFieldDataType : int32_t {
  brnYesNo = 1,
  brnDate = 8,
  brnText = 10,
  brnMemo = 12,
  brnTime = 101,
  brnSingleChoice = 103,
  brnMultiChoice = 104,
  brnDateTime = 109,
  brnLongText = 120,
};

class CQdSQLWhereHelper : public Object, public IQdSQLWhereHelper {
 public:
  const ClassInfo* Class() const override;

  // Provider 2 wraps date (8), time (101), long-text and multiple-choice (12,
  // 104, 120) columns in CONVERT templates; everything else is unchanged.
  std::string FormatColumn(const std::string& strSQLColumn, int32_t lngDataType,
                           int32_t lngExecuterProviderType) override;
  // The constant as SQL text: converted, quoted or delimited, prefixed.
  std::string FormatValue(const std::string& strValue, int32_t lngDataType, int32_t lngExecuterProviderType,
                          bool fChoiceFieldsByValue) override;
  // FormatColumn + " " + operator + " " + FormatValue.
  std::string FormatCondition(const std::string& strSQLColumn, const std::string& strOperator,
                              const std::string& strValue, int32_t lngDataType, int32_t lngExecuterProviderType,
                              bool fChoiceFieldsByValue) override;
};

// A date written with a format pattern (yyyy, yy, mm/m month or minute, dd/d,
// hh/h, nn/n, ss/s; other characters as they are). Text that is not a date
// comes back unchanged.
std::string FormatDateText(const std::string& value, const std::string& pattern);

// The template ("%1" the formatted value) PostgreSQL values of the data type
// are written in: DATE '%1', TIME '%1', TIMESTAMP '%1' for dates and times,
// lower(%1) around a quoted text; "" for the other types.
std::string PostgresValueTemplate(int32_t lngDataType);

}  // namespace qd
