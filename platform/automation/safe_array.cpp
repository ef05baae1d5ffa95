/*
 * Builds and reshapes the multi-dimensional Variant arrays declared in the header. Create and
 * Redim both size the storage through ElementCount. Every At overload turns subscripts into a flat
 * index through Offset, with the first dimension varying fastest. ReDim and Erase check the fixed
 * flag and the lock count before changing anything.
 */
#include "platform/automation/safe_array.h"

#include "platform/automation/error.h"

namespace qd {
namespace {

constexpr size_t kMaxDimensions = 60;

// Multiplies the counts, so an array with no dimensions has 0 elements and any zero count gives 0.
// Bounds (0, 3) and (1, 4) give 12. The limit is checked after each factor, and a product above
// 2^31 raises OutOfMemory.
size_t ElementCount(std::span<const ArrayBound> bounds) {
  size_t total = bounds.empty() ? 0 : 1;
  for (const ArrayBound& b : bounds) {
    if (b.count < 0) RaiseError(err::SubscriptOutOfRange);
    total *= static_cast<size_t>(b.count);
    if (total > (size_t{1} << 31)) RaiseError(err::OutOfMemory);
  }
  return total;
}

}  // namespace

Ref<SafeArray> SafeArray::Create(std::span<const ArrayBound> bounds) {
  if (bounds.size() > kMaxDimensions) RaiseError(err::SubscriptOutOfRange);
  size_t total = ElementCount(bounds);
  // The count starts at zero; wrapping the new array in a Ref raises it to one.
  Ref<SafeArray> a(new SafeArray);
  a->bounds_.assign(bounds.begin(), bounds.end());
  a->items_.resize(total);
  return a;
}

Ref<SafeArray> SafeArray::Create(std::initializer_list<ArrayBound> bounds) {
  return Create(std::span<const ArrayBound>(bounds.begin(), bounds.size()));
}

Ref<SafeArray> SafeArray::CreateVector(int32_t count, int32_t lower) {
  ArrayBound b{lower, count};
  // Create copies the bound into bounds_, so pointing the span at a local is enough.
  return Create(std::span<const ArrayBound>(&b, 1));
}

SafeArray::~SafeArray() { ReleaseValues(items_); }

Ref<SafeArray> SafeArray::FromVector(std::vector<Variant> items, int32_t lower) {
  // Keeps the element count within the int32 count field.
  if (items.size() > 0x7fffffffu) RaiseError(err::OutOfMemory);
  Ref<SafeArray> a(new SafeArray);
  a->bounds_.push_back(ArrayBound{lower, static_cast<int32_t>(items.size())});
  a->items_ = std::move(items);
  return a;
}

int32_t SafeArray::LBound(int dimension) const {
  if (dimension < 1 || dimension > Dimensions()) RaiseError(err::SubscriptOutOfRange);
  return bounds_[static_cast<size_t>(dimension - 1)].lower;
}

int32_t SafeArray::UBound(int dimension) const {
  if (dimension < 1 || dimension > Dimensions()) RaiseError(err::SubscriptOutOfRange);
  return bounds_[static_cast<size_t>(dimension - 1)].upper();
}

size_t SafeArray::Offset(std::span<const int32_t> subscripts) const {
  if (subscripts.size() != bounds_.size()) RaiseError(err::SubscriptOutOfRange);
  size_t offset = 0;
  size_t stride = 1;
  for (size_t d = 0; d < bounds_.size(); ++d) {
    const ArrayBound& b = bounds_[d];
    // Subtracting in int64 avoids overflow for extreme subscripts. With bounds (0, 3) and (1, 4),
    // subscripts (2, 3) give 2 * 1 + 2 * 3 = 8.
    int64_t i = static_cast<int64_t>(subscripts[d]) - b.lower;
    if (i < 0 || i >= b.count) RaiseError(err::SubscriptOutOfRange);
    offset += static_cast<size_t>(i) * stride;
    stride *= static_cast<size_t>(b.count);
  }
  return offset;
}

Variant& SafeArray::At(std::span<const int32_t> subscripts) { return items_[Offset(subscripts)]; }

const Variant& SafeArray::At(std::span<const int32_t> subscripts) const { return items_[Offset(subscripts)]; }

// A single index is passed as one subscript, so on a multi-dimensional array the count check
// raises 9.
Variant& SafeArray::At(int32_t index) { return items_[Offset(std::span<const int32_t>(&index, 1))]; }

const Variant& SafeArray::At(int32_t index) const { return items_[Offset(std::span<const int32_t>(&index, 1))]; }

void SafeArray::CheckResizable() const {
  if (fixed_ || locks_ > 0) RaiseError(err::ArrayFixedOrLocked);
}

void SafeArray::Redim(std::span<const ArrayBound> bounds, bool preserve) {
  // Every check runs before items_ or bounds_ changes, so a raise leaves the array as it was.
  CheckResizable();
  if (bounds.size() > kMaxDimensions) RaiseError(err::SubscriptOutOfRange);
  size_t total = ElementCount(bounds);
  // A Preserve on an array with no dimensions acts as a plain ReDim.
  if (preserve && !bounds_.empty()) {
    if (bounds.size() != bounds_.size()) RaiseError(err::SubscriptOutOfRange);
    for (size_t d = 0; d + 1 < bounds.size(); ++d) {
      if (bounds[d].lower != bounds_[d].lower || bounds[d].count != bounds_[d].count) {
        RaiseError(err::SubscriptOutOfRange);
      }
    }
    if (bounds.back().lower != bounds_.back().lower) RaiseError(err::SubscriptOutOfRange);
    // The last dimension varies slowest, so its elements stay where they are.
    items_.resize(total);
  } else {
    items_.clear();
    // Clearing first makes every element a fresh default value instead of keeping the old leading
    // ones.
    items_.resize(total);
  }
  bounds_.assign(bounds.begin(), bounds.end());
}

void SafeArray::Erase() {
  if (locks_ > 0) RaiseError(err::ArrayFixedOrLocked);
  // A fixed array keeps its bounds and its element count; only the values are cleared.
  if (fixed_) {
    for (Variant& v : items_) v.Clear();
    return;
  }
  items_.clear();
  bounds_.clear();
}

Ref<SafeArray> SafeArray::Clone(bool keepFixed) const {
  Ref<SafeArray> a(new SafeArray);
  a->bounds_ = bounds_;
  a->items_ = items_;
  // The new array has lock count 0 and reference count 0, and it is fixed only when asked and the
  // source is fixed.
  a->fixed_ = keepFixed && fixed_;
  return a;
}

}  // namespace qd
