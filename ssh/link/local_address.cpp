/*
 * Turns a socket's local IPv4 address into text and, as a separate step, that text into a host
 * name.
 */
#include "ssh/link/local_address.h"

#include <netinet/in.h>
#include <sys/socket.h>

#include <string>

#include "platform/name_resolver.h"

namespace qvn {

bool GetLocalAddressText(IKwByteString& out, const SharedSocket& socket) {
  out.Empty();
  sockaddr_in local{};
  socklen_t size = sizeof(local);
  // A socket of another family, such as IPv6, also succeeds in getsockname, so the family must be
  // checked before the address is used.
  if (::getsockname(socket.fd(), reinterpret_cast<sockaddr*>(&local), &size) != 0 || local.sin_family != AF_INET)
    return false;
  std::string text = FormatIPv4Address(local.sin_addr.s_addr);
  out.Assign(text.data(), static_cast<int32_t>(text.size()));
  return true;
}

bool ReplaceWithReverseDnsName(IKwByteString& text, const PollEvent* stop, Deadline deadline) {
  if (text.IsEmpty()) return false;
  uint32_t address = 0;
  if (!ParseIPv4Address(text.GetString(), &address)) return false;
  std::string name;
  if (LookUpAddressName(address, stop, &name, deadline) != ResolveStatus::kFound) return false;
  // A bare name such as "host" is refused; the text changes only after this last check.
  if (name.find('.') == std::string::npos) return false;
  text.Assign(name.data(), static_cast<int32_t>(name.size()));
  return true;
}

}  // namespace qvn
