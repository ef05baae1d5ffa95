#pragma once
// basCQdArrayMgr: helpers for one-dimensional arrays of variant values.
// Membership compares the elements' text (QdStrMan_NullToEmpty) without case,
// and an element whose text is empty never matches. Arrays built or grown here
// have lower bound 0. Failures are reported with "." + function name.

#include <cstdint>
#include <initializer_list>
#include <string>

#include "platform/automation/variant.h"

namespace qd {

// Stores the element at the index (-1: after the last element), growing the
// array to 0 .. index + growth when needed; a non-array becomes 0 .. growth
// with the element at 0. Returns true; logs ".QdArrMgr_ddElement" and raises on failure.
bool QdArrMgr_AddElement(Variant& varArray, const Variant& varElement, int32_t lngElementIndex,
                         int32_t lngGrowthFactor);
// QdArrMgr_AddElement with growth 0.
bool QdArrMgr_AddElementToArray(Variant& varArray, const Variant& varElement, int32_t lngElementIndex);

// The first element from the start index whose text equals the value's text;
// found index -1 when none. A start below the lower bound raises (9).
bool QdArrMgr_Exists(const Variant& varArray, const Variant& varValue, int32_t& lngFoundIndex,
                     int32_t lngStartIndex = 0);
bool QdArrMgr_IsValueInArray(const std::string& strValue, const Variant& varArray, int32_t& lngFoundIndex,
                             int32_t lngStartIndex = 0);

// True only for an array with elements.
bool QdArrMgr_IsValid(const Variant& varArray);

// The element at the index, or Null outside the bounds or for a non-array.
Variant QdArrMgr_GetElement(const Variant& varArray, int32_t lngIndex);

// Appends to the target every element of varArray1 whose text the target does
// not hold yet (elements with empty text always); returns the target.
Variant QdArrMgr_Add(const Variant& varArray1, Variant& varArray2);

// a followed by b; only one array: that one; neither: Empty (logged at level 16).
Variant QdArrMgr_SimpleConcatenate(const Variant& varArray1, const Variant& varArray2);
// a then b, each text kept at its first occurrence; Empty on failure.
Variant QdArrMgr_Concatenate_RemoveDuplicates(const Variant& varArray1, const Variant& varArray2);
Variant QdArrMgr_Concatenate(const Variant& varArray1, const Variant& varArray2, bool blnRemoveDuplicates);

// Ascending in-place quicksort of first .. last (-1: the bounds, written back),
// exchanging the same positions in every companion that is an array. A failure
// is logged and ends the sort.
void QdArrMgr_SortArray(Variant& varArray, int32_t& lngFirst, int32_t& lngLast,
                        std::initializer_list<Variant*> companions = {});

// The elements' texts, each passed through QdStrMan_ReplaceStrings (varReplace),
// optionally QdStrMan_UrlEncode and the format mask (%1 = the text), joined with
// the delimiter ("," when empty or blank). Empty for an array without elements.
std::string QdArrMgr_SerializeToString(const Variant& varArray, const std::string& strDelimiter, bool blnEncode,
                                       const std::string& strFormatMask, const Variant& varReplace);

}  // namespace qd
