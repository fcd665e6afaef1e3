/*
 * Collects the IPv4 addresses that getifaddrs reports, turns them into host order and sorts them.
 * The system's list is freed once the numbers are copied.
 */
#include "platform/local_ipv4.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <netinet/in.h>

#include <algorithm>

namespace qvn {

void SortLocalAddresses(std::vector<uint32_t>& addresses) {
  constexpr uint32_t kLoopback = 0x7F000001;
  std::sort(addresses.begin(), addresses.end(), [](uint32_t a, uint32_t b) {
    if ((a == kLoopback) != (b == kLoopback)) return a == kLoopback;
    return a < b;
  });
  // unique drops only equal neighbours, so it has to follow the sort.
  addresses.erase(std::unique(addresses.begin(), addresses.end()), addresses.end());
}

std::vector<uint32_t> LocalIpv4Addresses() {
  std::vector<uint32_t> out;
  ifaddrs* list = nullptr;
  if (getifaddrs(&list) != 0) return out;
  for (ifaddrs* a = list; a; a = a->ifa_next) {
    // An interface entry may carry no address at all, so the pointer is tested first.
    if (!a->ifa_addr || a->ifa_addr->sa_family != AF_INET) continue;
    uint32_t address = ntohl(reinterpret_cast<const sockaddr_in*>(a->ifa_addr)->sin_addr.s_addr);
    if (address != 0) out.push_back(address);
  }
  freeifaddrs(list);
  SortLocalAddresses(out);
  return out;
}

}  // namespace qvn
