#pragma once
// Mapped network drives: the persistent drive mappings of the machine's
// registry, HKEY_CURRENT_USER\Network\<letter> with the value "RemotePath"
// (\\server\share), as Windows keeps them. The files of a mapped drive are
// reached through <prefix>/drive_<letter> (a symlink to <prefix>/unc/server/share).

#include <cstdint>
#include <string>
#include <string_view>

namespace qd::os {

constexpr std::uint32_t ERROR_BAD_DEVICE = 1200;
constexpr std::uint32_t ERROR_NOT_CONNECTED = 2250;

// The remote name of a local device ("X:") like the network connection query:
// 0 and the remote name, ERROR_NOT_CONNECTED for a drive that is not mapped,
// ERROR_BAD_DEVICE for a name that is not a drive.
std::uint32_t GetNetworkConnection(std::string_view localName, std::string& remoteName);

// Records a persistent mapping (tests and prefix set-up).
std::uint32_t AddNetworkConnection(char driveLetter, std::string_view remoteName);

}  // namespace qd::os
