// The recordsets' block pool: blocks come back for reuse, only standard sizes are kept,
// and the pool never holds more than its limit.
#include <gtest/gtest.h>

#include <vector>

#include "platform/ado/block_pool.h"

namespace qd::ado {
namespace {

TEST(BlockPool, ReusesReleasedBlocksOfTheSameSize) {
  void* block = AcquireBlock(65536);
  size_t pooled = PooledBlockBytes();
  ReleaseBlock(block, 65536);
  EXPECT_EQ(PooledBlockBytes(), pooled + 65536);
  EXPECT_EQ(AcquireBlock(65536), block);  // the last block released comes back first
  EXPECT_EQ(PooledBlockBytes(), pooled);
  ReleaseBlock(block, 65536);
}

TEST(BlockPool, KeepsOnlyStandardSizesAndStaysWithinItsLimit) {
  size_t pooled = PooledBlockBytes();
  ReleaseBlock(AcquireBlock(5000), 5000);  // not a power of two: freed
  ReleaseBlock(AcquireBlock(1024), 1024);  // below 4 KB: freed
  EXPECT_EQ(PooledBlockBytes(), pooled);

  std::vector<void*> blocks;
  for (size_t i = 0; i < kMaxPooledBytes / 4096 + 16; ++i) blocks.push_back(AcquireBlock(4096));
  for (void* b : blocks) ReleaseBlock(b, 4096);
  EXPECT_LE(PooledBlockBytes(), kMaxPooledBytes);
  EXPECT_GT(PooledBlockBytes(), kMaxPooledBytes - 4096 - 1);
}

}  // namespace
}  // namespace qd::ado
