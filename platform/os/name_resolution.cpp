/*
 * Wraps getaddrinfo and getnameinfo for IPv4 only, turning resolver failures into Windows Sockets
 * codes and giving those codes their message text. Both lookups clear their output first, so it
 * stays empty on any error.
 */
#include "platform/os/name_resolution.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <cstring>

#include "platform/os/win32_errors.h"

namespace qd::os {

namespace {
// Only some systems define EAI_NODATA; there, it and EAI_ADDRFAMILY mean that the name exists
// without an IPv4 address. Any unlisted code, system errors included, becomes WSANO_RECOVERY.
std::uint32_t FromResolverError(int err) {
  switch (err) {
    case EAI_NONAME: return WSAHOST_NOT_FOUND;
#ifdef EAI_NODATA
    case EAI_NODATA: return WSANO_DATA;
#endif
    case EAI_ADDRFAMILY: return WSANO_DATA;
    case EAI_AGAIN: return WSATRY_AGAIN;
    default: return WSANO_RECOVERY;
  }
}
}  // namespace

std::uint32_t ResolveHostToIPv4(std::string_view hostName, std::string& dottedAddress) {
  dottedAddress.clear();
  addrinfo hints{};
  // AF_INET limits the results to IPv4, so ai_addr can be read as a sockaddr_in; only the first
  // result is used.
  hints.ai_family = AF_INET;
  addrinfo* result = nullptr;
  int err = ::getaddrinfo(std::string(hostName).c_str(), nullptr, &hints, &result);
  if (err != 0) return FromResolverError(err);
  char text[INET_ADDRSTRLEN] = {};
  // The address is formatted into the local buffer before the list is freed, since it points into
  // that list.
  auto* address = reinterpret_cast<sockaddr_in*>(result->ai_addr);
  ::inet_ntop(AF_INET, &address->sin_addr, text, sizeof text);
  ::freeaddrinfo(result);
  dottedAddress = text;
  return ERROR_SUCCESS;
}

std::uint32_t ResolveIPv4ToHost(std::string_view dottedAddress, std::string& hostName) {
  hostName.clear();
  sockaddr_in address{};
  address.sin_family = AF_INET;
  if (::inet_pton(AF_INET, std::string(dottedAddress).c_str(), &address.sin_addr) != 1) return WSAEINVAL;
  char host[NI_MAXHOST] = {};
  // NI_NAMEREQD makes an address with no reverse name fail (EAI_NONAME, so WSAHOST_NOT_FOUND)
  // rather than come back as its own dotted text.
  int err =
      ::getnameinfo(reinterpret_cast<sockaddr*>(&address), sizeof address, host, sizeof host, nullptr, 0, NI_NAMEREQD);
  if (err != 0) return FromResolverError(err);
  hostName = host;
  return ERROR_SUCCESS;
}

std::string SocketErrorText(std::uint32_t code) {
  switch (code) {
    // The texts end in "\r\n" like system messages; other codes go to SystemMessageText.
    case WSAEINVAL: return "An invalid argument was supplied.\r\n";
    case WSAHOST_NOT_FOUND: return "No such host is known.\r\n";
    case WSATRY_AGAIN:
      return "This is usually a temporary error during hostname resolution and means that the local server "
             "did not receive a response from an authoritative server.\r\n";
    case WSANO_RECOVERY: return "A non-recoverable error occurred during a database lookup.\r\n";
    default: return SystemMessageText(code);
  }
}

}  // namespace qd::os
