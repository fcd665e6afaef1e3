/*
 * Lists the machine's IPv4 addresses as dotted UTF-16 texts, formatting each host-order address in
 * a stack buffer that the array then copies.
 */
#include "foundation/local_ip_list.h"

#include <arpa/inet.h>

#include <string>

#include "platform/local_ipv4.h"
#include "platform/name_resolver.h"

namespace qvn {

void FormatDottedAddress(uint32_t address, char16_t out[16]) {
  const std::string text = FormatIPv4Address(htonl(address));  // at most 15 characters
  size_t i = 0;
  for (; i < text.size(); ++i) out[i] = static_cast<char16_t>(text[i]);
  out[i] = 0;
}

void ListLocalIpAddresses(IKwStringArray& list) {
  list.RemoveAll();
  for (uint32_t address : LocalIpv4Addresses()) {
    char16_t text[16];
    FormatDottedAddress(address, text);
    list.Add(text);
  }
}

}  // namespace qvn
