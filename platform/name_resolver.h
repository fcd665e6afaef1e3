#pragma once
// IPv4 name resolution that a Stop can interrupt. getaddrinfo() cannot be
// cancelled, so it runs on a helper thread that owns its own state; a stop
// leaves that thread to finish on its own and the caller never uses its
// answer.

#include <cstdint>
#include <functional>
#include <string>

#include "platform/deadline.h"
#include "platform/poll_event.h"

namespace qvn {

// inet_addr(): true when the text is an IPv4 address in dotted form (the
// classic forms a, a.b, a.b.c, a.b.c.d in decimal, octal or hex); the
// address in network byte order goes to *address.
bool ParseIPv4Address(const char* text, uint32_t* address);

enum class ResolveStatus { kFound, kNotFound, kStopped, kTimedOut };

// The first IPv4 address of a host name (network byte order). Ends early
// with kStopped when `stop` is set (it may be null). kNotFound sets
// WSAGetLastError() to WSAHOST_NOT_FOUND (or WSATRY_AGAIN).
ResolveStatus ResolveHostIPv4(const char* name, const PollEvent* stop, uint32_t* address,
                              Deadline deadline = Deadline::Never());

// The name of an IPv4 address (network byte order) by reverse look-up
// (getnameinfo, a name required), with the same stop and deadline rules.
ResolveStatus LookUpAddressName(uint32_t address, const PollEvent* stop, std::string* name, Deadline deadline);

// Test seams: while set, look-ups call these instead of getaddrinfo() and
// getnameinfo() (on the helper thread). They return 0 with the answer, or
// an EAI_ code. An empty function restores the system call.
using HostLookupFunction = std::function<int(const std::string& name, uint32_t* address)>;
void SetHostLookupForTesting(HostLookupFunction lookup);
using AddressNameLookupFunction = std::function<int(uint32_t address, std::string* name)>;
void SetAddressNameLookupForTesting(AddressNameLookupFunction lookup);

// Dotted text of an address in network byte order (inet_ntoa).
std::string FormatIPv4Address(uint32_t address);

}  // namespace qvn
