#pragma once
// A registry value: its type and its data as Windows keeps them (strings as
// UTF-16LE including the terminating NUL, numbers little-endian).

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qd::os {

constexpr std::uint32_t REG_NONE = 0;
constexpr std::uint32_t REG_SZ = 1;
constexpr std::uint32_t REG_EXPAND_SZ = 2;
constexpr std::uint32_t REG_BINARY = 3;
constexpr std::uint32_t REG_DWORD = 4;
constexpr std::uint32_t REG_MULTI_SZ = 7;
constexpr std::uint32_t REG_QWORD = 11;

struct RegistryValue {
  std::uint32_t type = REG_NONE;
  std::string data;  // raw bytes

  static RegistryValue FromString(std::string_view utf8, std::uint32_t type = REG_SZ);
  static RegistryValue FromMultiString(const std::vector<std::string>& utf8Items);
  static RegistryValue FromDWord(std::uint32_t value);
  static RegistryValue FromQWord(std::uint64_t value);
  static RegistryValue FromBinary(std::string_view bytes, std::uint32_t type = REG_BINARY);

  // REG_SZ and REG_EXPAND_SZ: the text before the first NUL, not expanded.
  std::optional<std::string> AsString() const;
  // REG_MULTI_SZ: the items up to the empty one that ends the list.
  std::optional<std::vector<std::string>> AsMultiString() const;
  // REG_DWORD (4 bytes) and REG_QWORD (8 bytes).
  std::optional<std::uint32_t> AsDWord() const;
  std::optional<std::uint64_t> AsQWord() const;

  bool operator==(const RegistryValue&) const = default;
};

}  // namespace qd::os
