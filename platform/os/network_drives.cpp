/*
 * Keeps drive mappings as registry keys Network\<letter> under the current-user root of the
 * machine registry. Adding creates the key with RemotePath and ConnectionType 1; querying reads
 * RemotePath back. Both sides upper-case the letter, so "x:" and "X:" reach one key.
 */
#include "platform/os/network_drives.h"

#include "base/text.h"
#include "platform/os/registry.h"
#include "platform/os/win32_errors.h"

namespace qd::os {

namespace {
bool IsLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
}  // namespace

std::uint32_t GetNetworkConnection(std::string_view localName, std::string& remoteName) {
  remoteName.clear();
  // Only a letter followed by a colon counts: "X:\" or "X" give ERROR_BAD_DEVICE.
  if (localName.size() != 2 || !IsLetter(localName[0]) || localName[1] != ':') return ERROR_BAD_DEVICE;
  auto registry = Registry::Machine();
  RegistryKey key;
  // A missing registry, key or value, a non-string value and an empty path all read as not mapped.
  if (!registry ||
      registry->OpenKey(RegistryRoot::CurrentUser, std::string("Network\\") + AsciiUpper(localName[0]), key) != 0)
    return ERROR_NOT_CONNECTED;
  RegistryValue value;
  if (key.QueryValue("RemotePath", value) != 0) return ERROR_NOT_CONNECTED;
  auto text = value.AsString();
  if (!text || text->empty()) return ERROR_NOT_CONNECTED;
  remoteName = *text;
  return ERROR_SUCCESS;
}

std::uint32_t AddNetworkConnection(char driveLetter, std::string_view remoteName) {
  if (!IsLetter(driveLetter)) return ERROR_BAD_DEVICE;
  auto registry = Registry::Machine();
  if (!registry) return ERROR_GEN_FAILURE;
  RegistryKey key;
  std::uint32_t code = registry->RootKey(RegistryRoot::CurrentUser)
                           .CreateSubKey(std::string("Network\\") + AsciiUpper(driveLetter), key);
  if (code != 0) return code;
  code = key.SetValue("RemotePath", RegistryValue::FromString(remoteName));
  // ConnectionType is written only once RemotePath has succeeded; the first failing code is
  // returned.
  if (code == 0) code = key.SetValue("ConnectionType", RegistryValue::FromDWord(1));
  return code;
}

}  // namespace qd::os
