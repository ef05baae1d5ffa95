#include "platform/ado/block_pool.h"

#include <mutex>
#include <new>
#include <unordered_map>
#include <vector>

namespace qd::ado {
namespace {

struct Pool {
  std::mutex mutex;
  std::unordered_map<size_t, std::vector<void*>> free;  // by block size, last freed first
  size_t bytes = 0;
};

// Never destroyed: recordsets held by static objects may close during exit.
Pool& pool() {
  static Pool* p = new Pool;
  return *p;
}

}  // namespace

void* AcquireBlock(size_t bytes) {
  {
    Pool& p = pool();
    std::lock_guard lock(p.mutex);
    auto it = p.free.find(bytes);
    if (it != p.free.end() && !it->second.empty()) {
      void* block = it->second.back();
      it->second.pop_back();
      p.bytes -= bytes;
      return block;
    }
  }
  return ::operator new(bytes);
}

void ReleaseBlock(void* block, size_t bytes) noexcept {
  if (!block) return;
  Pool& p = pool();
  {
    std::lock_guard lock(p.mutex);
    // Only the standard sizes (powers of two) come back often enough to be worth keeping.
    bool standard = bytes >= 4096 && (bytes & (bytes - 1)) == 0;
    if (standard && p.bytes + bytes <= kMaxPooledBytes) {
      try {
        p.free[bytes].push_back(block);
        p.bytes += bytes;
        return;
      } catch (const std::bad_alloc&) {
        // No room to remember the block: free it below.
      }
    }
  }
  ::operator delete(block);
}

size_t PooledBlockBytes() noexcept {
  Pool& p = pool();
  std::lock_guard lock(p.mutex);
  return p.bytes;
}

}  // namespace qd::ado
