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

    static RegistryValue fromString(std::string_view utf8, std::uint32_t type = REG_SZ);
    static RegistryValue fromMultiString(const std::vector<std::string>& utf8Items);
    static RegistryValue fromDWord(std::uint32_t value);
    static RegistryValue fromQWord(std::uint64_t value);
    static RegistryValue fromBinary(std::string_view bytes, std::uint32_t type = REG_BINARY);

    // REG_SZ and REG_EXPAND_SZ: the text before the first NUL, not expanded.
    std::optional<std::string> asString() const;
    // REG_MULTI_SZ: the items up to the empty one that ends the list.
    std::optional<std::vector<std::string>> asMultiString() const;
    // REG_DWORD (4 bytes) and REG_QWORD (8 bytes).
    std::optional<std::uint32_t> asDWord() const;
    std::optional<std::uint64_t> asQWord() const;

    bool operator==(const RegistryValue&) const = default;
};

}  // namespace qd::os
