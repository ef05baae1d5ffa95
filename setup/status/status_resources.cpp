#include "setup/status/status_resources.h"

#include <cstddef>

#include "platform/os/resources.h"

namespace qd {
namespace status_resources {

// Written by the generator into the build folder.
extern const std::uint8_t kStatusAnimationAvi[];
extern const std::size_t kStatusAnimationAviSize;

}  // namespace status_resources

std::span<const std::uint8_t> StatusAnimationBytes() noexcept {
  return {status_resources::kStatusAnimationAvi, status_resources::kStatusAnimationAviSize};
}

void RegisterSetupResources() {
  os::RegisterResource(kStatusAnimationType, kStatusAnimationID, StatusAnimationBytes());
}

}  // namespace qd
