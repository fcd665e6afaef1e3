#include "foundation/local_ip_list.h"

#include <cstdio>

#include "platform/local_ipv4.h"

namespace qvn {

void FormatDottedAddress(uint32_t address, char16_t out[16]) {
  char text[16];
  std::snprintf(text, sizeof text, "%d.%d.%d.%d", static_cast<int>(address >> 24), static_cast<int>((address >> 16) & 0xFF),
                static_cast<int>((address >> 8) & 0xFF), static_cast<int>(address & 0xFF));
  int i = 0;
  for (; text[i]; ++i) out[i] = static_cast<char16_t>(text[i]);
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
