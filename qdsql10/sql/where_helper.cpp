/*
 * Turns one WHERE condition into SQL text for the executing provider: FormatCondition joins
 * FormatColumn, the operator and FormatValue with blanks. FormatColumn picks a per-provider helper
 * by provider number. FormatValue converts the constant by data type, then wraps it in a
 * delimiter, a provider template or both. Date and time values are rewritten by FormatDateText,
 * using patterns read from configuration strings. Each public method runs inside a Report guard,
 * so a failure is logged and yields an empty string instead of propagating.
 */
#include "qdsql10/sql/where_helper.h"

#include <cctype>
#include <cstdio>

#include "base/number_text.h"
#include "base/text_compare.h"
#include "common/cqd_string.h"
#include "common/event_logger.h"
#include "common/report.h"
#include "common/string_manipulation.h"
#include "host/data_store.h"
#include "host/utilities.h"
#include "platform/automation/ole_date.h"
#include "qdsql10/sql/config_reader.h"
#include "qdsql10/sql/library_strings.h"

namespace qd {

namespace {

constexpr std::string_view kClass = "CQdSQLWhereHelper";

// Fills the first argument of a library string template, chosen by data type, with the column.
// brnText, brnYesNo, brnDateTime and every other unlisted type return the column before any
// lookup.
std::string FormatColumn_SQLServer(const std::string& column, int32_t dataType) {
  Report report("", "FormatColumn_SQLServer", &SharedApplicationLogger());
  report.Form(Report::LineForm::Comma);
  return GuardOr(report, std::string(), [&] {
    report.At(10);
    int32_t text = 0;
    switch (dataType) {
      case brnDate: text = 413; break;
      case brnMemo:
      case brnMultiChoice:
      case brnLongText: text = 419; break;
      case brnTime: text = 414; break;
      default: return column;
    }
    report.At(20);
    return CQdString(basLibraryStrings::LoadResString(text)).FormatString({Variant(column)});
  });
}

// PostgreSQL compares text with case, SQL Server's default collation without:
// text columns and values are both put through lower(). Dates and times are
// compared as the type the field names, whatever the column stores; a yes/no
// column as an integer, so that boolean and integer columns both compare with 1 and 0.
std::string FormatColumn_PostgreSQL(const std::string& column, int32_t dataType) {
  switch (dataType) {
    case brnYesNo: return "CAST(" + column + " AS INTEGER)";
    case brnDate: return "CAST(" + column + " AS DATE)";
    case brnTime: return "CAST(" + column + " AS TIME)";
    case brnText:
    case brnMemo:
    case brnMultiChoice:
    case brnLongText: return "lower(" + column + ")";
    default: return column;
  }
}

// Keeps only the last two digits, so a year of 2024 gives TwoDigits(24).
std::string Two(int n) { return TwoDigits(n % 100); }

// Whether the pattern holds `token` at byte offset `at`, without case (and so in as many
// bytes as the token has: the pattern is read by bytes).
bool TokenAt(const std::string& text, size_t at, std::string_view token) {
  return EqualsNoCase(std::string_view(text).substr(at, token.size()), token);
}

}  // namespace

// Each recognised token appends one date part. Tokens are tried longest first and without case, so
// "yyyy" beats "yy", and "MM" works like "mm".
std::string FormatDateText(const std::string& value, const std::string& pattern) {
  double date = 0;
  if (!TryParseOleDate(value, date)) return value;
  DateTimeParts p = SplitOleDate(date);
  std::string out;
  // True right after an hour token. A literal byte keeps it as it was, so in "hh:mm" the "mm"
  // reads minutes.
  bool afterHour = false;
  for (size_t i = 0; i < pattern.size();) {
    // Skips non-letters and checks whether the next letter is s or S, so "mm:ss" gives minutes and
    // "mm/dd" gives the month.
    auto next_is_seconds = [&](size_t from) {
      while (from < pattern.size() && !std::isalpha(static_cast<unsigned char>(pattern[from]))) ++from;
      return from < pattern.size() && (pattern[from] == 's' || pattern[from] == 'S');
    };
    if (TokenAt(pattern, i, "yyyy")) {
      out += std::to_string(p.year);
      i += 4;
      afterHour = false;
    } else if (TokenAt(pattern, i, "yy")) {
      out += Two(p.year);
      i += 2;
      afterHour = false;
    } else if (TokenAt(pattern, i, "mm") || TokenAt(pattern, i, "m")) {
      size_t len = TokenAt(pattern, i, "mm") ? 2 : 1;
      // In "m/d/yyyy" the m follows no hour and precedes d, so it writes the unpadded month, as in
      // 1/31/2024.
      bool minutes = afterHour || next_is_seconds(i + len);
      int n = minutes ? p.minute : p.month;
      out += len == 2 ? Two(n) : std::to_string(n);
      i += len;
      afterHour = false;
    } else if (TokenAt(pattern, i, "dd")) {
      out += Two(p.day);
      i += 2;
      afterHour = false;
    } else if (TokenAt(pattern, i, "d")) {
      out += std::to_string(p.day);
      i += 1;
      afterHour = false;
    } else if (TokenAt(pattern, i, "hh")) {
      out += Two(p.hour);
      i += 2;
      afterHour = true;
    } else if (TokenAt(pattern, i, "h")) {
      out += std::to_string(p.hour);
      i += 1;
      afterHour = true;
    } else if (TokenAt(pattern, i, "nn")) {
      out += Two(p.minute);
      i += 2;
      afterHour = false;
    } else if (TokenAt(pattern, i, "n")) {
      out += std::to_string(p.minute);
      i += 1;
      afterHour = false;
    } else if (TokenAt(pattern, i, "ss")) {
      out += Two(p.second);
      i += 2;
      afterHour = false;
    } else if (TokenAt(pattern, i, "s")) {
      out += std::to_string(p.second);
      i += 1;
      afterHour = false;
    } else {
      out += pattern[i];
      ++i;
    }
  }
  return out;
}

std::string CQdSQLWhereHelper::FormatColumn(const std::string& strSQLColumn, int32_t lngDataType,
                                            int32_t lngExecuterProviderType) {
  Report report(kClass, "FormatColumn", &SharedApplicationLogger());
  report.Form(Report::LineForm::Comma);
  return GuardOr(report, std::string(), [&] {
    report.At(10);
    // Provider 2 goes to the SQL Server helper and brnProviderPostgreSQL to the PostgreSQL one.
    // Any other number, provider 1 included, leaves the column unchanged.
    if (lngExecuterProviderType == 2) return FormatColumn_SQLServer(strSQLColumn, lngDataType);
    if (lngExecuterProviderType == brnProviderPostgreSQL) return FormatColumn_PostgreSQL(strSQLColumn, lngDataType);
    return strSQLColumn;
  });
}

std::string CQdSQLWhereHelper::FormatValue(const std::string& strValue, int32_t lngDataType,
                                           int32_t lngExecuterProviderType, bool fChoiceFieldsByValue) {
  Report outer(kClass, "FormatValue", &SharedApplicationLogger());
  outer.Form(Report::LineForm::Comma);
  return GuardOr(outer, std::string(), [&] {
    outer.At(10);
    // A second guard, logged under FormatFieldValue, wraps the work. Both guards fall back to an
    // empty string.
    Report report(kClass, "FormatFieldValue", &SharedApplicationLogger());
    report.Form(Report::LineForm::Comma);
    return GuardOr(report, std::string(), [&] {
      // SetDelimiter: the delimiter and the prefix of the value.
      std::string delimiter, prefix;
      report.At(10);
      switch (lngDataType) {
        case brnDate:
        case brnTime:
        // Provider 1 delimits dates and times with #, and every other provider uses a single
        // quote.
        case brnDateTime: delimiter = lngExecuterProviderType == 1 ? "#" : "'"; break;
        case brnText:
        case brnMemo:
        case brnMultiChoice:
        case brnLongText: {
          Report setDelimiter("", "SetDelimiter", &SharedApplicationLogger());
          setDelimiter.Form(Report::LineForm::Comma);
          setDelimiter.At(10);
          // If reading the provider-2 prefix fails, the failure is logged, no delimiter is set and
          // the text goes out unquoted.
          bool ok = GuardOr(setDelimiter, false, [&] {
            if (lngExecuterProviderType == 2) prefix = basConfigReader::LoadConfigResString("430");
            return true;
          });
          if (ok) delimiter = "'";
          break;
        }
        case brnSingleChoice: delimiter = fChoiceFieldsByValue ? "'" : ""; break;
        default: break;
      }
      std::string value = strValue;
      Trace(std::string(kClass) + ".FormatFieldValue, Before conversion Value:" + value, QdLogDetail);
      report.At(20);
      switch (lngDataType) {
        // Comparisons are exact and case-sensitive, so "yes" or "True" pass through unchanged. A
        // true value becomes -1 on provider 1 and 1 elsewhere, with no delimiter.
        case brnYesNo:
          if (value == "0" || value == "false" || value == "No") value = "0";
          else if (value == "1" || value == "-1" || value == "true" || value == "Yes")
            value = lngExecuterProviderType == 1 ? "-1" : "1";
          break;
        case brnDate: {
          value = FormatDateText(value, basConfigReader::LoadConfigResString("411"));
          // On provider 2, a non-empty configured template replaces the quoting, and clearing the
          // delimiter keeps the end step from quoting it again.
          if (lngExecuterProviderType == 2) {
            std::string escape = basConfigReader::LoadConfigResString("420");
            if (!escape.empty()) {
              value = CQdString(escape).FormatString({Variant(value)});
              delimiter.clear();
            }
          }
          break;
        }
        case brnTime: value = FormatDateText(value, basConfigReader::LoadConfigResString("412")); break;
        case brnDateTime: {
          value = FormatDateText(value, basConfigReader::LoadConfigResString("424"));
          if (lngExecuterProviderType == 2) {
            std::string escape = basConfigReader::LoadConfigResString("425");
            if (!escape.empty()) {
              value = CQdString(escape).FormatString({Variant(value)});
              delimiter.clear();
            }
          }
          break;
        }
        default: break;
      }
      // PostgreSQL: a date or time value is a typed literal (DATE '2024-01-31').
      if (lngExecuterProviderType == brnProviderPostgreSQL &&
          (lngDataType == brnDate || lngDataType == brnTime || lngDataType == brnDateTime)) {
        // The escaped value goes into the typed template, for example DATE '…'. The delimiter is
        // cleared so the step below does not wrap it twice.
        value = CQdString(PostgresValueTemplate(lngDataType))
                    .FormatString({Variant(QdStrMan_EscapeQuotes(Variant(value)))});
        delimiter.clear();
      }
      Trace(std::string(kClass) + ".FormatFieldValue, After conversion Value:" + value, QdLogDetail);
      report.At(30);
      // Added only when the value does not already begin with the delimiter. For example, text
      // Smith becomes 'Smith', while a value passed in as 'Smith' is left alone.
      if (!delimiter.empty() && value.compare(0, delimiter.size(), delimiter) != 0)
        value = delimiter + QdStrMan_EscapeQuotes(Variant(value)) + delimiter;
      // Only text types get a template here, because dates have lost their delimiter and single
      // choice has an empty template. So 'Smith' becomes lower('Smith'), matching the lower() put
      // round the column.
      if (lngExecuterProviderType == brnProviderPostgreSQL && !delimiter.empty()) {
        std::string typed = PostgresValueTemplate(lngDataType);
        if (!typed.empty()) value = CQdString(typed).FormatString({Variant(value)});
      }
      return prefix + value;
    });
  });
}

std::string CQdSQLWhereHelper::FormatCondition(const std::string& strSQLColumn, const std::string& strOperator,
                                               const std::string& strValue, int32_t lngDataType,
                                               int32_t lngExecuterProviderType, bool fChoiceFieldsByValue) {
  Report report(kClass, "FormatCondition", &SharedApplicationLogger());
  return GuardOr(report, std::string(), [&] {
    // With column Name, operator = and text Smith on provider 1, the result is Name = 'Smith'.
    return FormatColumn(strSQLColumn, lngDataType, lngExecuterProviderType) + " " + strOperator + " " +
           FormatValue(strValue, lngDataType, lngExecuterProviderType, fChoiceFieldsByValue);
  });
}

std::string PostgresValueTemplate(int32_t lngDataType) {
  switch (lngDataType) {
    case brnDate: return "DATE '%1'";
    case brnTime: return "TIME '%1'";
    case brnDateTime: return "TIMESTAMP '%1'";
    case brnText:
    case brnMemo:
    case brnMultiChoice:
    case brnLongText: return "lower(%1)";
    default: return {};
  }
}

const ClassInfo* CQdSQLWhereHelper::Class() const {
  // The default interface has no members; IQdSQLWhereHelper is reached through QueryInterface.
  static const ClassInfo info = ClassBuilder<CQdSQLWhereHelper>("CQdSQLWhereHelper").Build();
  return &info;
}

}  // namespace qd
