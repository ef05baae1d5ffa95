#pragma once
// Host-name and address resolution (the system resolver: /etc/hosts, DNS, ...),
// with the Windows Sockets error codes the system expects.

#include <cstdint>
#include <string>
#include <string_view>

namespace qd::os {

constexpr std::uint32_t WSAEINVAL = 10022;
constexpr std::uint32_t WSATRY_AGAIN = 11002;
constexpr std::uint32_t WSANO_RECOVERY = 11003;

// The first IPv4 address of a host name in dotted form; 0 or WSAHOST_NOT_FOUND,
// WSANO_DATA (the name exists without an IPv4 address), WSATRY_AGAIN, WSANO_RECOVERY.
std::uint32_t ResolveHostToIPv4(std::string_view hostName, std::string& dottedAddress);

// The host name of a dotted IPv4 address; WSAEINVAL for a malformed address.
std::uint32_t ResolveIPv4ToHost(std::string_view dottedAddress, std::string& hostName);

// The system message text of a Windows Sockets code ("No such host is known.").
std::string SocketErrorText(std::uint32_t code);

}  // namespace qd::os
