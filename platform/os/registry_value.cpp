/*
 * Builds and reads RegistryValue byte strings. Strings become UTF-16LE with a two-byte NUL
 * terminator, multi-strings add one more terminator after the last item, and numbers are stored
 * lowest byte first. Each As reader checks the type, and for numbers the length, before decoding,
 * and gives nothing on a mismatch.
 */
#include "platform/os/registry_value.h"

#include "platform/os/encoding.h"

namespace qd::os {

namespace {

// Lowest byte first: 0x01020304 with 4 bytes gives 04 03 02 01.
std::string LittleEndian(std::uint64_t value, int bytes) {
  std::string out;
  for (int i = 0; i < bytes; ++i) out += static_cast<char>((value >> (8 * i)) & 0xFF);
  return out;
}

std::uint64_t ReadLittleEndian(std::string_view data, int bytes) {
  std::uint64_t value = 0;
  // Walks from the last byte down, so the first byte ends up in the lowest position.
  for (int i = bytes - 1; i >= 0; --i) value = (value << 8) | static_cast<unsigned char>(data[i]);
  return value;
}

// The UTF-16 code units of `data` split at NUL units (an odd last byte is ignored).
std::vector<std::string> SplitAtNul(std::string_view data) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  // Only NUL units at even offsets split, so a zero high byte of a character is never taken as a
  // terminator.
  for (std::size_t i = 0; i + 1 < data.size(); i += 2) {
    if (data[i] == 0 && data[i + 1] == 0) {
      parts.push_back(Utf16leToUtf8(data.substr(start, i - start)));
      start = i + 2;
    }
  }
  // Text after the last NUL is kept too, with its length rounded down to whole units.
  if (start + 1 < data.size())
    parts.push_back(Utf16leToUtf8(data.substr(start, (data.size() - start) & ~std::size_t{1})));
  return parts;
}

}  // namespace

RegistryValue RegistryValue::FromString(std::string_view utf8, std::uint32_t type) {
  return {type, Utf8ToUtf16le(utf8) + std::string(2, '\0')};
}

RegistryValue RegistryValue::FromMultiString(const std::vector<std::string>& items) {
  std::string data;
  for (const std::string& item : items) data += Utf8ToUtf16le(item) + std::string(2, '\0');
  // The extra terminator ends the list; an empty vector gives just these two bytes.
  data += std::string(2, '\0');
  return {REG_MULTI_SZ, data};
}

RegistryValue RegistryValue::FromDWord(std::uint32_t value) { return {REG_DWORD, LittleEndian(value, 4)}; }

RegistryValue RegistryValue::FromQWord(std::uint64_t value) { return {REG_QWORD, LittleEndian(value, 8)}; }

RegistryValue RegistryValue::FromBinary(std::string_view bytes, std::uint32_t type) {
  return {type, std::string(bytes)};
}

std::optional<std::string> RegistryValue::AsString() const {
  if (type != REG_SZ && type != REG_EXPAND_SZ) return std::nullopt;
  std::vector<std::string> parts = SplitAtNul(data);
  // Data with no whole unit, such as empty data, reads as "".
  return parts.empty() ? std::string() : parts.front();
}

std::optional<std::vector<std::string>> RegistryValue::AsMultiString() const {
  if (type != REG_MULTI_SZ) return std::nullopt;
  std::vector<std::string> items;
  for (std::string& part : SplitAtNul(data)) {
    // Stops at the first empty part: units "a", NUL, NUL split into "a" and "", giving {"a"}.
    if (part.empty()) break;
    items.push_back(std::move(part));
  }
  return items;
}

std::optional<std::uint32_t> RegistryValue::AsDWord() const {
  // Shorter data gives nothing; longer data reads only its first four bytes.
  if (type != REG_DWORD || data.size() < 4) return std::nullopt;
  return static_cast<std::uint32_t>(ReadLittleEndian(data, 4));
}

std::optional<std::uint64_t> RegistryValue::AsQWord() const {
  if (type != REG_QWORD || data.size() < 8) return std::nullopt;
  return ReadLittleEndian(data, 8);
}

}  // namespace qd::os
