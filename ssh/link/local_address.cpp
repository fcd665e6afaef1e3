#include "ssh/link/local_address.h"

#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <cstring>
#include <string>

#include "platform/name_resolver.h"

namespace qvn {

bool GetLocalAddressText(IKwByteString& out, const SharedSocket& socket) {
  out.Empty();
  sockaddr_in local{};
  socklen_t size = sizeof(local);
  if (::getsockname(socket.fd(), reinterpret_cast<sockaddr*>(&local), &size) != 0 || local.sin_family != AF_INET)
    return false;
  std::string text = FormatIPv4Address(local.sin_addr.s_addr);
  out.Assign(text.data(), static_cast<int32_t>(text.size()));
  return true;
}

bool ReplaceWithReverseDnsName(IKwByteString& text) {
  if (text.IsEmpty()) return false;
  uint32_t address = 0;
  if (!ParseIPv4Address(text.GetString(), &address)) return false;
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = address;
  char name[NI_MAXHOST] = {0};
  if (::getnameinfo(reinterpret_cast<const sockaddr*>(&a), sizeof(a), name, sizeof(name), nullptr, 0,
                    NI_NAMEREQD) != 0)
    return false;
  if (!std::strchr(name, '.')) return false;
  text.AssignCString(name);
  return true;
}

}  // namespace qvn
