#include "platform/os/network_drives.h"

#include "base/text.h"
#include "platform/os/registry.h"
#include "platform/os/win32_errors.h"

namespace qd::os {

namespace {
bool isLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
}  // namespace

std::uint32_t getNetworkConnection(std::string_view localName, std::string& remoteName) {
    remoteName.clear();
    if (localName.size() != 2 || !isLetter(localName[0]) || localName[1] != ':') return ERROR_BAD_DEVICE;
    auto registry = Registry::machine();
    RegistryKey key;
    if (!registry ||
        registry->openKey(RegistryRoot::CurrentUser, std::string("Network\\") + AsciiUpper(localName[0]), key) != 0)
        return ERROR_NOT_CONNECTED;
    RegistryValue value;
    if (key.queryValue("RemotePath", value) != 0) return ERROR_NOT_CONNECTED;
    auto text = value.asString();
    if (!text || text->empty()) return ERROR_NOT_CONNECTED;
    remoteName = *text;
    return ERROR_SUCCESS;
}

std::uint32_t addNetworkConnection(char driveLetter, std::string_view remoteName) {
    if (!isLetter(driveLetter)) return ERROR_BAD_DEVICE;
    auto registry = Registry::machine();
    if (!registry) return ERROR_GEN_FAILURE;
    RegistryKey key;
    std::uint32_t code = registry->rootKey(RegistryRoot::CurrentUser)
                             .createSubKey(std::string("Network\\") + AsciiUpper(driveLetter), key);
    if (code != 0) return code;
    code = key.setValue("RemotePath", RegistryValue::fromString(remoteName));
    if (code == 0) code = key.setValue("ConnectionType", RegistryValue::fromDWord(1));
    return code;
}

}  // namespace qd::os
