#pragma once
// The machine's local IPv4 addresses, standing in for the IP Helper's address
// table: the addresses offered as bind addresses and shown as the local
// access point.

#include <cstdint>
#include <vector>

namespace qvn {

// 127.0.0.1 first, then ascending as unsigned 32-bit numbers (host order);
// duplicates are kept once.
void SortLocalAddresses(std::vector<uint32_t>& addresses);

// Every non-zero IPv4 address of the machine's interfaces (getifaddrs), in
// host byte order and sorted as above; empty when the table cannot be read.
std::vector<uint32_t> LocalIpv4Addresses();

}  // namespace qvn
