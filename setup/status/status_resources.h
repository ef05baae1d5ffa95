#pragma once
// The setup program's built-in resources. The program registers them once at start,
// before the status window first opens; the animation is generated at build time
// (generator/avi_generator.cpp) and compiled into the program.

#include <cstdint>
#include <span>

namespace qd {

inline constexpr char kStatusAnimationType[] = "AVI";
inline constexpr int32_t kStatusAnimationID = 101;

// Registers the status window's animation as resource "AVI" 101 (os::RegisterResource).
void RegisterSetupResources();

// The animation's bytes as built into the program.
std::span<const std::uint8_t> StatusAnimationBytes() noexcept;

}  // namespace qd
