#pragma once
// SafeArray: the array of Variants behind VBScript arrays (and ADO's GetRows).
//
// 1..60 dimensions, each with its own lower bound; elements stored with the
// first subscript varying fastest (so ReDim Preserve of the last dimension
// keeps every element in place). Shared by reference count: a Variant copy
// shares the array, Variant::MutableArray() clones it before a write when
// shared. Fixed arrays (Dim a(3)) and arrays locked during For Each refuse
// ReDim/Erase with error 10.

#include <atomic>
#include <cstdint>
#include <initializer_list>
#include <span>
#include <utility>
#include <vector>

#include "platform/automation/ref.h"
#include "platform/automation/variant.h"

namespace qd {

// One dimension: lower bound and element count (upper = lower + count - 1;
// count 0 gives the empty array with UBound lower - 1).
struct ArrayBound {
  int32_t lower = 0;
  int32_t count = 0;
  int32_t upper() const noexcept { return lower + count - 1; }
};

class SafeArray {
 public:
  // Raises 9 for a negative count or more than 60 dimensions.
  static Ref<SafeArray> Create(std::span<const ArrayBound> bounds);
  static Ref<SafeArray> Create(std::initializer_list<ArrayBound> bounds);
  // One dimension, lower bound 0 (or given), count elements of Empty.
  static Ref<SafeArray> CreateVector(int32_t count, int32_t lower = 0);
  // One dimension of the given items, lower bound 0 (or given).
  static Ref<SafeArray> FromVector(std::vector<Variant> items, int32_t lower = 0);

  SafeArray(const SafeArray&) = delete;
  SafeArray& operator=(const SafeArray&) = delete;

  void AddRef() const noexcept { refs_.fetch_add(1, std::memory_order_relaxed); }
  void Release() const noexcept {
    if (refs_.fetch_sub(1, std::memory_order_acq_rel) == 1) delete this;
  }
  int32_t RefCount() const noexcept { return refs_.load(std::memory_order_relaxed); }

  int Dimensions() const noexcept { return static_cast<int>(bounds_.size()); }
  const std::vector<ArrayBound>& Bounds() const noexcept { return bounds_; }
  // dimension is 1-based as in LBound(a, 1); raises 9 when out of range.
  int32_t LBound(int dimension = 1) const;
  int32_t UBound(int dimension = 1) const;
  size_t Size() const noexcept { return items_.size(); }

  // Element by subscripts (one per dimension); raises 9 when a subscript is
  // out of range or the count of subscripts is wrong.
  Variant& At(std::span<const int32_t> subscripts);
  const Variant& At(std::span<const int32_t> subscripts) const;
  Variant& At(std::initializer_list<int32_t> subscripts) {
    return At(std::span<const int32_t>(subscripts.begin(), subscripts.size()));
  }
  // One-dimensional access.
  Variant& At(int32_t index);
  const Variant& At(int32_t index) const;
  // The element of a one-dimensional array, or null when the array has another shape
  // or the index is out of range (for callers that take a slower path then).
  const Variant* Find(int32_t index) const noexcept {
    if (bounds_.size() != 1) return nullptr;
    int64_t i = static_cast<int64_t>(index) - bounds_[0].lower;
    if (i < 0 || i >= bounds_[0].count) return nullptr;
    return &items_[static_cast<size_t>(i)];
  }
  Variant* Find(int32_t index) noexcept { return const_cast<Variant*>(std::as_const(*this).Find(index)); }

  // Every element, first subscript fastest (For Each order).
  std::vector<Variant>& Elements() noexcept { return items_; }
  const std::vector<Variant>& Elements() const noexcept { return items_; }

  // ReDim [Preserve]. Without preserve every element becomes Empty. With
  // preserve only the last dimension's upper bound may change (the count of
  // dimensions and other bounds must match, else 9). Raises 10 if fixed or locked.
  void Redim(std::span<const ArrayBound> bounds, bool preserve);
  // Erase of a dynamic array empties it (no dimensions left); a fixed array
  // keeps its shape and every element becomes Empty. Raises 10 if locked.
  void Erase();

  // Deep copy (elements copied as Variants; nested arrays stay shared and
  // copy on their own write). Never locked. The fixed flag is kept unless
  // keepFixed is false: Variant::MutableArray keeps it (the variable stays
  // fixed); copying a fixed array into another variable (b = a) should pass
  // false, since b is a dynamic array.
  Ref<SafeArray> Clone(bool keepFixed = true) const;

  bool IsFixed() const noexcept { return fixed_; }
  void SetFixed(bool fixed) noexcept { fixed_ = fixed; }
  // For Each holds a lock; a locked array cannot be resized or erased.
  void Lock() noexcept { ++locks_; }
  void Unlock() noexcept { --locks_; }
  bool IsLocked() const noexcept { return locks_ > 0; }

 private:
  SafeArray() = default;
  ~SafeArray();
  size_t Offset(std::span<const int32_t> subscripts) const;
  void CheckResizable() const;

  mutable std::atomic<int32_t> refs_{0};
  std::vector<ArrayBound> bounds_;
  std::vector<Variant> items_;
  bool fixed_ = false;
  int32_t locks_ = 0;
};

}  // namespace qd
