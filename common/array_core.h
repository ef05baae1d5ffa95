#pragma once
// The array algorithms shared by the module basCQdArrayMgr and the class
// CQdArrayMgr. They raise on failure and mark their steps on the caller's
// report; each caller reports with its own message, type and level.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "common/report.h"
#include "platform/automation/variant.h"

namespace qd::array_core {

bool IsValid(const Variant& value) noexcept;
bool AddElement(Variant& array, const Variant& element, int32_t index, int32_t growth);
bool Exists(const Variant& array, std::string_view valueText, int32_t& foundIndex, int32_t startIndex);
Variant GetElement(const Variant& array, int32_t index);
Variant Add(const Variant& source, Variant& target, Report& report);
// Neither argument an array: Empty and `neither` set.
Variant SimpleConcatenate(const Variant& a, const Variant& b, Report& report, bool& neither);
Variant ConcatenateRemoveDuplicates(const Variant& a, const Variant& b, Report& report);
bool SameElements(const Variant& a, const Variant& b);
Variant Difference(const Variant& a, const Variant& b, Report& report);
void Sort(Variant& array, int32_t& first, int32_t& last, std::span<Variant* const> companions);
std::string SerializeToString(const Variant& array, const std::string& delimiter, bool encode,
                              const std::string& formatMask, const Variant& replace, Report& report);

}  // namespace qd::array_core
