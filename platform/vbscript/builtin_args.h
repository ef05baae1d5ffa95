// Small helpers the built-in functions share for reading their arguments.
#pragma once

#include <span>
#include <string>

#include "platform/automation/error.h"
#include "platform/automation/variant.h"

namespace qd::vbs {

inline bool has(std::span<Variant> a, size_t i) { return i < a.size() && !a[i].IsMissing(); }

// The value of an argument, objects replaced by their default value.
inline Variant val(std::span<Variant> a, size_t i) {
  if (!has(a, i)) return Variant();
  return a[i].IsObject() ? a[i].ValueOf() : a[i];
}

inline int32_t longArg(std::span<Variant> a, size_t i, int32_t fallback) {
  if (!has(a, i)) return fallback;
  Variant v = val(a, i);
  if (v.IsNull()) RaiseError(err::InvalidUseOfNull);
  return v.ToLong();
}

inline std::string strArg(std::span<Variant> a, size_t i) {
  Variant v = val(a, i);
  if (v.IsNull()) RaiseError(err::InvalidUseOfNull);
  return v.ToString();
}

// vbBinaryCompare (0) or vbTextCompare (1); anything else raises 5.
inline CompareMode compareArg(std::span<Variant> a, size_t i) {
  int32_t c = longArg(a, i, 0);
  if (c < 0 || c > 2) RaiseError(err::InvalidProcedureCall);
  return c == 0 ? CompareMode::Binary : CompareMode::Text;
}

inline bool anyNull(std::span<Variant> a, size_t n) {
  for (size_t i = 0; i < n && i < a.size(); ++i)
    if (a[i].IsNull()) return true;
  return false;
}

}  // namespace qd::vbs
