// Fixed-size memory blocks of client-side recordsets, kept for reuse after a recordset
// closes. A program that opens recordsets one after another then fills warm memory
// instead of handing megabytes back to the system and faulting them in again on the
// next query. The pool keeps blocks whose size is a power of two of at least 4 KB (the
// column store's block sizes), at most kMaxPooledBytes in all; others are freed.
#pragma once

#include <cstddef>
#include <memory>
#include <type_traits>

namespace qd::ado {

inline constexpr size_t kMaxPooledBytes = size_t{32} << 20;

// Uninitialised memory of `bytes` bytes, from the pool when it has a block of that size.
void* AcquireBlock(size_t bytes);
// Gives a block of AcquireBlock back (to the pool, or to the system when the pool is full).
void ReleaseBlock(void* block, size_t bytes) noexcept;
// Bytes of the blocks the pool holds now (for memory measurements).
size_t PooledBlockBytes() noexcept;

struct BlockDeleter {
  size_t bytes = 0;
  void operator()(void* block) const noexcept { ReleaseBlock(block, bytes); }
};

// An array of trivially copyable T in a pooled block.
template <class T>
using PooledArray = std::unique_ptr<T[], BlockDeleter>;

template <class T>
PooledArray<T> MakePooledArray(size_t count) {
  static_assert(std::is_trivially_copyable_v<T> && std::is_trivially_destructible_v<T>);
  return PooledArray<T>(static_cast<T*>(AcquireBlock(count * sizeof(T))), BlockDeleter{count * sizeof(T)});
}

}  // namespace qd::ado
