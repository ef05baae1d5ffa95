/*
 * Fills a template's numbered placeholders from a pointer to contiguous Variants plus their array
 * bounds. Element i fills marker + (i + 1), so an argument array with lower bound 1 starts at %2.
 * A marker found inside an argument is swapped for a fixed token and turned back only after every
 * replacement is done.
 */
#include "common/cqd_string.h"

#include "base/text_compare.h"
#include "common/string_manipulation.h"
#include "platform/automation/safe_array.h"

namespace qd {
namespace {
// Stands in for the marker inside argument values during one formatting call.
constexpr std::string_view kSubstituteToken = "QdPx9821VarArgPlaceHolder7643";
}  // namespace

void CQdString::InitializeString(std::string strString, std::string VARIABLE_ARGUMENT_STRING) {
  template_ = std::move(strString);
  marker_ = VARIABLE_ARGUMENT_STRING.empty() ? "%" : std::move(VARIABLE_ARGUMENT_STRING);
}

std::string CQdString::Format(const Variant* arguments, int32_t lower, int32_t upper) const {
  std::string result = template_;
  bool substituted = false;
  // With marker "%" and arguments {"a%1", "b"}: i = 1 puts "b" for %2; i = 0 turns "a%1" into "a"
  // + token + "1" and fills %1 with it; the last step restores "%", leaving "a%1" literally in the
  // result.
  for (int32_t i = upper; i >= lower; --i) {
    std::string value = QdStrMan_NullToEmpty(arguments[i - lower]);
    if (FindNoCase(value, marker_) != std::string::npos) {
      value = ReplaceNoCase(value, marker_, kSubstituteToken);
      substituted = true;
    }
    // The index is widened before adding 1 so that an upper bound of 2147483647 cannot overflow.
    result = ReplaceNoCase(result, marker_ + std::to_string(static_cast<int64_t>(i) + 1), value);
  }
  if (substituted) result = ReplaceNoCase(result, kSubstituteToken, marker_);
  return result;
}

std::string CQdString::FormatString(std::initializer_list<Variant> arguments) const {
  return Format(arguments.begin(), 0, static_cast<int32_t>(arguments.size()) - 1);
}

std::string CQdString::FormatString(const std::vector<Variant>& arguments) const {
  return Format(arguments.data(), 0, static_cast<int32_t>(arguments.size()) - 1);
}

std::string CQdString::FormatStringVar(const Variant& ArgumentsArray) const {
  if (!ArgumentsArray.IsArray()) RaiseError(err::TypeMismatch);
  const SafeArray& list = *ArgumentsArray.AsArray();
  if (list.Dimensions() != 1) RaiseError(err::SubscriptOutOfRange);
  return Format(list.Elements().data(), list.LBound(1), list.UBound(1));
}

}  // namespace qd
