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

// Test seam: while set, lookups call this instead of getaddrinfo() (on the
// helper thread). It returns 0 with the address, or an EAI_ code. An empty
// function restores getaddrinfo().
using HostLookupFunction = std::function<int(const std::string& name, uint32_t* address)>;
void SetHostLookupForTesting(HostLookupFunction lookup);

// Dotted text of an address in network byte order (inet_ntoa).
std::string FormatIPv4Address(uint32_t address);

}  // namespace qvn
