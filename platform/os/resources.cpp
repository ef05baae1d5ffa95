/*
 * Holds a process-wide map from upper-cased type name and numeric id to byte spans, guarded by one
 * mutex that register, find and unregister each take. Only the span is stored, never a copy of the
 * bytes.
 */
#include "platform/os/resources.h"

#include <map>
#include <mutex>
#include <string>
#include <utility>

#include "base/text.h"

namespace qd::os {
namespace {

struct ResourceTable {
  std::mutex mutex;
  std::map<std::pair<std::string, int32_t>, std::span<const std::uint8_t>> entries;
};

// A function-local static is built on first use, so registering from another unit's static
// initializer finds the table ready.
ResourceTable& Table() {
  static ResourceTable table;
  return table;
}

}  // namespace

void RegisterResource(std::string_view type, int32_t id, std::span<const std::uint8_t> bytes) {
  ResourceTable& table = Table();
  std::lock_guard lock(table.mutex);
  // Assignment replaces any earlier span registered under the same type and id.
  table.entries[{AsciiUpper(std::string(type)), id}] = bytes;
}

std::optional<std::span<const std::uint8_t>> FindResource(std::string_view type, int32_t id) {
  ResourceTable& table = Table();
  std::lock_guard lock(table.mutex);
  auto found = table.entries.find({AsciiUpper(std::string(type)), id});
  if (found == table.entries.end()) return std::nullopt;
  return found->second;
}

void UnregisterResource(std::string_view type, int32_t id) {
  ResourceTable& table = Table();
  std::lock_guard lock(table.mutex);
  table.entries.erase({AsciiUpper(std::string(type)), id});
}

}  // namespace qd::os
