// Compact storage of one recordset column: values of the column's own kind sit in one
// 8-byte slot per row (texts in a shared character arena), with a one-byte tag for Null,
// Empty or a value of another kind (kept aside as a Variant). A row of a typical table
// costs about nine bytes per column plus its characters.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <unordered_map>
#include <vector>

#include "platform/ado/block_pool.h"
#include "platform/ado/provider.h"
#include "platform/automation/variant.h"

namespace qd::ado {

// A growable array in fixed blocks: appending never moves what is stored, and the memory
// held stays within one block of what is used. Blocks of plain values come from the
// block pool.
template <class T>
class ChunkedVector {
 public:
  static constexpr size_t kBlock = 4096;
  static constexpr bool kPooled = std::is_trivially_copyable_v<T> && std::is_trivially_destructible_v<T>;
  using BlockPtr = std::conditional_t<kPooled, PooledArray<T>, std::unique_ptr<T[]>>;

  size_t size() const { return size_; }
  void push_back(T value) {
    if (size_ % kBlock == 0) {
      if constexpr (kPooled) blocks_.push_back(MakePooledArray<T>(kBlock));
      else blocks_.push_back(std::make_unique_for_overwrite<T[]>(kBlock));
    }
    blocks_.back()[size_ % kBlock] = std::move(value);
    ++size_;
  }
  T& operator[](size_t i) { return blocks_[i / kBlock][i % kBlock]; }
  const T& operator[](size_t i) const { return blocks_[i / kBlock][i % kBlock]; }

 private:
  std::vector<BlockPtr> blocks_;
  size_t size_ = 0;
};

class ColumnStore {
 public:
  explicit ColumnStore(int adoType);

  size_t size() const { return tags_.size(); }

  void push(const Variant& value);
  // Appends the cursor's current value of a column without a Variant in between where the
  // value is of the column's kind.
  void pushFromCursor(Cursor& cursor, int column);

  Variant get(uint32_t row) const;
  bool isNull(uint32_t row) const { return tags_[row] == kNull; }
  void set(uint32_t row, const Variant& value);
  // Length of a stored text in bytes (0 for other kinds).
  size_t textLength(uint32_t row) const;

 private:
  enum class Kind : uint8_t { Integer, Boolean, Double, Currency, Date, Text, Any };
  enum Tag : uint8_t { kValue = 0, kNull = 1, kEmpty = 2, kOther = 3 };

  // Stores value in slot `row` (which exists); tags what it cannot hold in its slot.
  void store(uint32_t row, const Variant& value);
  void storeText(uint32_t row, std::string_view text);

  int adoType_;
  Kind kind_;
  ChunkedVector<uint8_t> tags_;
  ChunkedVector<uint64_t> slots_;  // int64, double bits, currency, date bits, or text place
  // Characters of the text kind, in blocks; a text never spans two blocks.
  std::vector<PooledArray<char>> textBlocks_;
  size_t textFill_ = 0;                          // bytes used in the last regular block
  ChunkedVector<Variant> any_;                   // the Any kind keeps Variants
  std::unordered_map<uint32_t, Variant> other_;  // values not of the column's kind
};

}  // namespace qd::ado
