/*
 * Implements the number helpers around an owned logger, which the constructor initializes before
 * reporting creation and the destructor uses for its terminating report. GetFirstNumericValue runs
 * inside a GuardOr frame, so a failure is logged and gives 0. IfNullL and IfNullD catch conversion
 * errors themselves and log nothing.
 */
#include "common/number_manipulation.h"

#include <cmath>
#include <memory>

#include "base/text.h"
#include "common/report.h"
#include "common/string_manipulation.h"

namespace qd {
namespace {
constexpr std::string_view kClass = "CQdNumberManipulation";
}  // namespace

CQdNumberManipulation::CQdNumberManipulation() {
  logger_.InitializeEventLogger();
  ReportCreated(kClass, 0, &logger_);
}

CQdNumberManipulation::~CQdNumberManipulation() { ReportTerminating(kClass, 0, &logger_); }

std::string CQdNumberManipulation::DecomposeNumberInTerms(int32_t lngValue) {
  std::string terms;
  // Bits 30 down to 0 cover every positive int32, and the lngValue > 0 test leaves 0 and negatives
  // empty; 13 has bits 3, 2 and 0 set, giving "8,4,1".
  for (int bit = 30; bit >= 0; --bit) {
    int32_t power = int32_t{1} << bit;
    if (lngValue > 0 && (lngValue & power) != 0) {
      if (!terms.empty()) terms += ',';
      terms += std::to_string(power);
    }
  }
  return terms;
}

int32_t CQdNumberManipulation::IfNullL(const Variant& varField) {
  if (varField.IsEmpty() || varField.IsNull()) return 0;
  try {
    return varField.ToLong();
  } catch (const AutomationError&) {
    return 0;  // not a number, or out of range: the defined result
  }
}

double CQdNumberManipulation::IfNullD(const Variant& varField) {
  if (varField.IsEmpty() || varField.IsNull()) return 0.0;
  try {
    return varField.ToDate();
  } catch (const AutomationError&) {
    return 0.0;
  }
}

double CQdNumberManipulation::GetFirstNumericValue(const Variant& vValue) {
  Report report(kClass, "GetFirstNumericValue", &logger_);
  return GuardOr(report, 0.0, [&] {
    std::string text = QdStrMan_NullToEmpty(vValue);
    // Signs are not digits and are skipped, so "-5" gives 5. In "v1.2.3" the text read is "1.2",
    // since only one "." joins the number.
    size_t start = 0;
    while (start < text.size() && !IsAsciiDigit(text[start])) ++start;
    if (start == text.size()) return 0.0;
    size_t end = start;
    while (end < text.size() && IsAsciiDigit(text[end])) ++end;
    if (end < text.size() && text[end] == '.') {
      ++end;
      while (end < text.size() && IsAsciiDigit(text[end])) ++end;
    }
    double value = 0;
    // A parse failure or a non-finite value raises overflow, which the frame logs before returning
    // 0.
    if (!TryParseNumber(std::string_view(text).substr(start, end - start), value) || !std::isfinite(value))
      RaiseError(err::Overflow);
    return value;
  });
}

CQdNumberManipulation& SharedNumberManipulation() {
  // Because this is thread_local, each thread builds its own instance and logger.
  thread_local std::unique_ptr<CQdNumberManipulation> shared;
  if (!shared) shared = std::make_unique<CQdNumberManipulation>();
  return *shared;
}

}  // namespace qd
