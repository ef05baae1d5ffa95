#pragma once
// The .reg text format (what the registry editor exports and imports) and the
// key table a registry store keeps in memory.

#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/os/encoding.h"
#include "platform/os/registry_value.h"

namespace qd::os {

enum class RegistryRoot { ClassesRoot, CurrentUser, LocalMachine, Users, CurrentConfig };

// "HKEY_LOCAL_MACHINE" or "HKLM" (any case); nothing for another name.
std::optional<RegistryRoot> ParseRegistryRoot(std::string_view name);
const char* RegistryRootName(RegistryRoot root);

// Bounds of a key path: every parent of a key is a key of its own, so a deep
// path costs memory in the square of its depth. Deeper or longer paths are
// refused (a file line naming one is skipped with a diagnostic).
constexpr std::size_t kMaxRegistryKeyDepth = 512;         // components below the root
constexpr std::size_t kMaxRegistryKeyPathLength = 16383;  // bytes of the full path

// One key: its full path as spelled ("HKEY_LOCAL_MACHINE\SOFTWARE\Halvorn") and
// its values in the order they were set; "" names the default value. Change the
// values only through SetValue and EraseValue, which keep `valueIndex` (folded
// name to position in `values`) in step.
struct RegistryKeyData {
  std::string path;
  std::vector<std::pair<std::string, RegistryValue>> values;
  std::unordered_map<std::string, std::size_t> valueIndex;
};

// All keys by case-folded full path; a key's parents are keys too.
using RegistryKeyMap = std::map<std::string, RegistryKeyData>;

// The full path of a key with its root name made canonical
// ("hklm\Software\\X\" -> "HKEY_LOCAL_MACHINE\Software\X"); nothing when the
// root is unknown, a component is empty inside the path or the path is beyond
// the bounds above.
std::optional<std::string> CanonicalKeyPath(std::string_view fullPath);

// What a key costs in the table beside its path (as spelled and folded): the map node,
// the value list and its index. The parents a .reg file does not list itself but its key
// lines imply may cost, together, kRegistryParentBudgetFactor times the file's text plus
// kRegistryParentBudgetBase; a key line beyond that is skipped with a diagnostic.
constexpr std::size_t kRegistryKeyCost = 256;
constexpr std::size_t kRegistryParentBudgetFactor = 2;
constexpr std::size_t kRegistryParentBudgetBase = std::size_t{1} << 20;

// The cost (as above) of the parents EnsureKey would add for the key; 0 when it exists.
std::size_t MissingParentCost(const RegistryKeyMap& keys, const std::string& canonicalPath);

// Adds the key (by canonical path) and its missing parents; returns the key.
RegistryKeyData& EnsureKey(RegistryKeyMap& keys, const std::string& canonicalPath);

// Removes a key and everything below it; false when it did not exist.
bool EraseKeyTree(RegistryKeyMap& keys, const std::string& canonicalPath);

// True when the canonical path is within kMaxRegistryKeyDepth and kMaxRegistryKeyPathLength.
bool KeyPathWithinBounds(std::string_view canonicalPath);

// Finds a value by name without regard to case.
const RegistryValue* FindValue(const RegistryKeyData& key, std::string_view name);
void SetValue(RegistryKeyData& key, std::string_view name, RegistryValue value);
bool EraseValue(RegistryKeyData& key, std::string_view name);

struct RegistryDiagnostic {
  std::string file;
  int line = 0;  // 1-based; 0 for the file as a whole
  std::string message;
};

// The header and text encoding of a .reg file, kept so that it is written back
// in the form it was read.
struct RegFileFormat {
  bool version5 = true;  // "Windows Registry Editor Version 5.00"; else "REGEDIT4"
  TextFileEncoding encoding = TextFileEncoding::Utf16LE;
};

// Applies the .reg file to `keys` (keys added, values set, [-key] and "name"=-
// deletions). Lines that cannot be read are skipped, each with one diagnostic.
RegFileFormat ParseRegFile(std::string_view bytes, RegistryKeyMap& keys, std::vector<RegistryDiagnostic>& diagnostics,
                           const std::string& fileName);

// The .reg text of `keys` encoded in `format` (an ANSI file whose text no longer
// fits Windows-1252 is written as UTF-8).
std::string FormatRegFile(const RegistryKeyMap& keys, const RegFileFormat& format);

}  // namespace qd::os
