/*
 * Exposes the array_core algorithms as CQdArrayMgr methods. Each method runs its call inside a
 * Report named after the method and written through the object's own event logger. Methods that
 * use GuardOr give a fallback on failure (Empty, Null or an empty string); the others use Guard.
 * Concatenate only chooses between two private methods, which report under the names Concatenate
 * and Concatenate_RemoveDuplicates.
 */
#include "common/cqd_array_mgr.h"

#include "common/array_core.h"
#include "common/report.h"
#include "common/string_manipulation.h"

namespace qd {
namespace {
constexpr std::string_view kClass = "CQdArrayMgr";
}  // namespace

CQdArrayMgr::CQdArrayMgr() {
  // The logger is initialised before ReportCreated so that the creation report already goes
  // through it.
  logger_.InitializeEventLogger();
  ReportCreated(kClass, 0, &logger_);
}

CQdArrayMgr::~CQdArrayMgr() { ReportTerminating(kClass, 0, &logger_); }

bool CQdArrayMgr::SameValuesInArray(const Variant& varArray1, const Variant& varArray2) {
  Report report(kClass, "SameValuesInArray", &logger_);
  // Does the same comparison as SameElements, but its report is an information event at trace
  // caller level instead of the defaults.
  report.EventType(QdEventInformation).CallerLevel(QdLogTrace);
  return Guard(report, [&] { return array_core::SameElements(varArray1, varArray2); });
}

bool CQdArrayMgr::AddElementToArray(Variant& varArray, const Variant& varElement, int32_t lngElementIndex) {
  Report report(kClass, "AddElementToArray", &logger_);
  report.EventType(QdEventError).CallerLevel(QdLogTrace);
  // Growth 0: when the index lies beyond the upper bound, the array is grown to end exactly at
  // that index.
  return Guard(report, [&] { return array_core::AddElement(varArray, varElement, lngElementIndex, 0); });
}

bool CQdArrayMgr::IsValueInArray(const std::string& strValue, const Variant& varArray, int32_t& lngFoundIndex,
                                 int32_t lngStartIndex) {
  Report report(kClass, "IsValueInArray", &logger_);
  report.EventType(QdEventError).CallerLevel(QdLogTrace);
  // The string reaches Exists as it is, whereas Exists below first passes its Variant through
  // QdStrMan_NullToEmpty.
  return Guard(report, [&] { return array_core::Exists(varArray, strValue, lngFoundIndex, lngStartIndex); });
}

Variant CQdArrayMgr::Add(const Variant& varArray1, Variant& varArray2) {
  Report report(kClass, "Add", &logger_);
  report.Form(Report::LineForm::Space);
  // The report is passed into array_core here, unlike in the plain wrappers above.
  return Guard(report, [&] { return array_core::Add(varArray1, varArray2, report); });
}

bool CQdArrayMgr::AddElement(Variant& varArray, const Variant& varElement, int32_t lngElementIndex,
                             int32_t lngGrowthFactor) {
  Report report(kClass, "AddElement", &logger_);
  return Guard(report, [&] { return array_core::AddElement(varArray, varElement, lngElementIndex, lngGrowthFactor); });
}

Variant CQdArrayMgr::SimpleConcatenate(const Variant& varArray1, const Variant& varArray2) {
  Report report(kClass, "Concatenate", &logger_);
  return Guard(report, [&] {
    bool neither = false;
    Variant result = array_core::SimpleConcatenate(varArray1, varArray2, report, neither);
    // A call where neither input is an array is not a failure: the message is logged and the
    // result is still returned.
    if (neither) report.Log(".Concatenate - neither varArray1 or varArray2 are arrays");
    return result;
  });
}

Variant CQdArrayMgr::ConcatenateRemoveDuplicates(const Variant& varArray1, const Variant& varArray2) {
  Report report(kClass, "Concatenate_RemoveDuplicates", &logger_);
  // This label, put before the step number, differs from Difference's ", #Line=" only by the
  // missing space.
  report.LineLabel(",#Line=");
  return GuardOr(report, Variant(),
                 [&] { return array_core::ConcatenateRemoveDuplicates(varArray1, varArray2, report); });
}

Variant CQdArrayMgr::Concatenate(const Variant& varArray1, const Variant& varArray2, bool blnRemoveDuplicates) {
  return blnRemoveDuplicates ? ConcatenateRemoveDuplicates(varArray1, varArray2)
                             : SimpleConcatenate(varArray1, varArray2);
}

Variant CQdArrayMgr::Difference(const Variant& varArray1, const Variant& varArray2) {
  Report report(kClass, "Difference", &logger_);
  report.LineLabel(", #Line=");
  return GuardOr(report, Variant(), [&] { return array_core::Difference(varArray1, varArray2, report); });
}

bool CQdArrayMgr::Exists(const Variant& varArray, const Variant& varValue, int32_t& lngFoundIndex,
                         int32_t lngStartIndex) {
  Report report(kClass, "Exists", &logger_);
  return Guard(report, [&] {
    // Null becomes empty text, and an element with empty text never matches, so a Null value is
    // never found and gives found index -1.
    return array_core::Exists(varArray, QdStrMan_NullToEmpty(varValue), lngFoundIndex, lngStartIndex);
  });
}

Variant CQdArrayMgr::GetElement(const Variant& varArray, int32_t lngIndex) {
  Report report(kClass, "GetElement", &logger_);
  // Null is both the fallback on failure and what array_core gives outside the bounds, so a caller
  // cannot tell the two cases apart.
  return GuardOr(report, Variant::Null(), [&] { return array_core::GetElement(varArray, lngIndex); });
}

// Reading the bounds cannot fail here (an array without bounds is simply not
// valid), so the ".IsValid, Err=" report has nothing to catch.
bool CQdArrayMgr::IsValid(const Variant& varArray) { return array_core::IsValid(varArray); }

bool CQdArrayMgr::SameElements(const Variant& varArray1, const Variant& varArray2) {
  Report report(kClass, "SameElements", &logger_);
  return Guard(report, [&] { return array_core::SameElements(varArray1, varArray2); });
}

std::string CQdArrayMgr::SerializeToString(const Variant& varArray, const std::string& strDelimiter, bool blnEncode,
                                           const std::string& strFormatMask, const Variant& varReplace) {
  Report report(kClass, "SerializeToString", &logger_);
  // A failure gives "", the same result as an array without elements.
  return GuardOr(report, std::string(), [&] {
    return array_core::SerializeToString(varArray, strDelimiter, blnEncode, strFormatMask, varReplace, report);
  });
}

}  // namespace qd
