#pragma once
// The program's built-in resources: blocks of bytes found by a type name and a numeric
// identifier, as a Windows program finds the resources linked into its image ("AVI", 101).
//
// A program registers its resources once at start (the bytes are compiled into it and
// live as long as the process); code that needs one looks it up. Type names match
// without regard to ASCII case, as resource type names do; registering a type and
// identifier again replaces the earlier bytes. Safe to use from any thread.

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace qd::os {

// `bytes` must stay valid for as long as the resource can be found (static data).
void RegisterResource(std::string_view type, int32_t id, std::span<const std::uint8_t> bytes);

// The bytes of a registered resource, or nothing.
std::optional<std::span<const std::uint8_t>> FindResource(std::string_view type, int32_t id);

// Forgets a resource (tests).
void UnregisterResource(std::string_view type, int32_t id);

}  // namespace qd::os
