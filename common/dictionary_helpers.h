#pragma once
// Dictionary helpers of the query library. Dictionaries are reached late-bound
// (Keys, Item, Exists, Add), so any object with the Scripting.Dictionary
// members works.

#include <cstdint>
#include <string>

#include "platform/automation/variant.h"

namespace qd {

// Adds every item of the source under its key (key type 3: converted to a
// 32-bit number, Null and Empty as 0; 8: to text, Null as ""; otherwise as it
// is) unless the target already holds that key; existing items are never
// overwritten. Nothing happens when either dictionary is missing. Logs
// ".Dictionary_Add, @Line#" + step and raises on failure.
void Dictionary_Add(const Variant& dictSource, const Variant& dictTarget, int32_t lngKeyType);

// The serialized texts of the dictionary's items (objects implementing
// IQdSerializable), in key order, joined by strDelimiter. Each item first gets
// fEncode and strItemDelimiter as its EncodeFields and FieldDelimiter, and
// strFormatMask when that is not empty (the settings stay on the items). An
// empty or missing dictionary gives "". A failure is logged as
// ".Dictionary_ToString" and gives "".
std::string Dictionary_ToString(const Variant& dictItems, const std::string& strDelimiter,
                                const std::string& strItemDelimiter, bool fEncode, const std::string& strFormatMask);

}  // namespace qd
