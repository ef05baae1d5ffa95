/*
 * The public QdArrMgr_ functions. Each makes a Report under its own name, sets the event type,
 * caller level or line form as needed, and runs one array_core call inside Guard or GuardOr;
 * GuardOr is also given a fallback value of the function's return type.
 * QdArrMgr_Concatenate_RemoveDuplicates instead calls the public wrappers in turn, so each of its
 * steps reports under its own Report.
 */
#include "common/array_manager.h"

#include <vector>

#include "common/array_core.h"
#include "common/report.h"
#include "common/string_manipulation.h"
#include "platform/automation/safe_array.h"

namespace qd {

// Growth is passed through as given; array_core treats a negative value as 0.
bool QdArrMgr_AddElement(Variant& varArray, const Variant& varElement, int32_t lngElementIndex,
                         int32_t lngGrowthFactor) {
  Report report("", "QdArrMgr_ddElement");
  return Guard(report, [&] { return array_core::AddElement(varArray, varElement, lngElementIndex, lngGrowthFactor); });
}

// The same append with no growth, reported as an error event at trace caller level.
bool QdArrMgr_AddElementToArray(Variant& varArray, const Variant& varElement, int32_t lngElementIndex) {
  Report report("", "QdArrMgr_AddElementToArray");
  report.EventType(QdEventError).CallerLevel(QdLogTrace);
  return Guard(report, [&] { return array_core::AddElement(varArray, varElement, lngElementIndex, 0); });
}

// The value is turned into text, with Null as empty, before the search, so a Null value is never
// found.
bool QdArrMgr_Exists(const Variant& varArray, const Variant& varValue, int32_t& lngFoundIndex, int32_t lngStartIndex) {
  Report report("", "Exists");
  return Guard(report, [&] {
    return array_core::Exists(varArray, QdStrMan_NullToEmpty(varValue), lngFoundIndex, lngStartIndex);
  });
}

// Searches for text given directly, with the same reporting as QdArrMgr_AddElementToArray.
bool QdArrMgr_IsValueInArray(const std::string& strValue, const Variant& varArray, int32_t& lngFoundIndex,
                             int32_t lngStartIndex) {
  Report report("", "QdArrMgr_IsValueInArray");
  report.EventType(QdEventError).CallerLevel(QdLogTrace);
  return Guard(report, [&] { return array_core::Exists(varArray, strValue, lngFoundIndex, lngStartIndex); });
}

// No Report is made, since the core check is noexcept.
bool QdArrMgr_IsValid(const Variant& varArray) { return array_core::IsValid(varArray); }

Variant QdArrMgr_GetElement(const Variant& varArray, int32_t lngIndex) {
  Report report("", "QdArrMgr_GetElement");
  return GuardOr(report, Variant::Null(), [&] { return array_core::GetElement(varArray, lngIndex); });
}

// varArray2 is changed in place and also returned; its report writes step lines in comma form.
Variant QdArrMgr_Add(const Variant& varArray1, Variant& varArray2) {
  Report report("", "QdArrMgr_Add");
  report.Form(Report::LineForm::Comma);
  return Guard(report, [&] { return array_core::Add(varArray1, varArray2, report); });
}

Variant QdArrMgr_SimpleConcatenate(const Variant& varArray1, const Variant& varArray2) {
  Report report("", "QdArrMgr_SimpleConcatenate");
  report.Form(Report::LineForm::Comma);
  return Guard(report, [&] {
    bool neither = false;
    Variant result = array_core::SimpleConcatenate(varArray1, varArray2, report, neither);
    // When neither argument is an array, the Empty result stands and a separate notice-level entry
    // records it.
    if (neither) {
      Report notice("", "QdArrMgr_SimpleConcatenate");
      notice.CallerLevel(QdLogNotice);
      notice.Log(".QdArrMgr_SimpleConcatenate - neither varArray1 or varArray2 are arrays");
    }
    return result;
  });
}

Variant QdArrMgr_Concatenate_RemoveDuplicates(const Variant& varArray1, const Variant& varArray2) {
  Report report("", "Concatenate_RemoveDuplicates");
  report.LineLabel(",#Line=");
  // Empty is the fallback; the two steps are marked on this report at 10 and 20, while each inner
  // call reports on its own.
  return GuardOr(report, Variant(), [&] {
    report.At(10);
    Variant joined = QdArrMgr_SimpleConcatenate(varArray1, varArray2);
    report.At(20);
    Variant result(SafeArray::CreateVector(0));
    return QdArrMgr_Add(joined, result);
  });
}

// Picks one of the two concatenations; when neither argument is an array, only the deduplicating
// one returns an array, an empty vector.
Variant QdArrMgr_Concatenate(const Variant& varArray1, const Variant& varArray2, bool blnRemoveDuplicates) {
  return blnRemoveDuplicates ? QdArrMgr_Concatenate_RemoveDuplicates(varArray1, varArray2)
                             : QdArrMgr_SimpleConcatenate(varArray1, varArray2);
}

void QdArrMgr_SortArray(Variant& varArray, int32_t& lngFirst, int32_t& lngLast,
                        std::initializer_list<Variant*> companions) {
  Report report("", "QdArrMgr_SortArray");
  // The companions are copied into a vector so that array_core can take them as a span; lngFirst
  // and lngLast of -1 come back filled in with the array's bounds.
  std::vector<Variant*> list(companions);
  GuardOr(report, 0, [&] { array_core::Sort(varArray, lngFirst, lngLast, list); });
}

std::string QdArrMgr_SerializeToString(const Variant& varArray, const std::string& strDelimiter, bool blnEncode,
                                       const std::string& strFormatMask, const Variant& varReplace) {
  Report report("", "QdArrMgr_SerializeToString");
  report.Form(Report::LineForm::Comma);
  // An empty string is the fallback.
  return GuardOr(report, std::string(), [&] {
    return array_core::SerializeToString(varArray, strDelimiter, blnEncode, strFormatMask, varReplace, report);
  });
}

}  // namespace qd
