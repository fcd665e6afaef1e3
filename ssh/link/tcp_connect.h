#pragma once
// ConnectTcpHost: a TCP connection to a host given by name or dotted IPv4
// text, for the connections the engine opens itself (forwarded channels'
// destinations).

#include <cstdint>
#include <memory>

#include "platform/deadline.h"
#include "platform/poll_event.h"
#include "platform/socket.h"

namespace qvn {

// The address to connect to for a host name or dotted IPv4 text: a dotted
// address is used as it is, any other text is resolved and its first IPv4
// address taken. 0.0.0.0, written or resolved, is refused: on Linux a
// connect to it reaches this machine. The look-up ends at the deadline or
// when `stop` (which may be null) is set. False on failure, with
// WSAGetLastError() saying why.
bool ResolveConnectAddress(const char* host, const PollEvent* stop, Deadline deadline, uint32_t* address);

// ResolveConnectAddress, then one connect attempt, ended by the deadline or
// by `stop`. Null on failure, with WSAGetLastError() saying why.
std::shared_ptr<SharedSocket> ConnectTcpHost(const char* host, uint16_t port, const PollEvent* stop = nullptr,
                                             Deadline deadline = Deadline::AfterMs(30000));
// The same on a socket made beforehand, so that another thread can shut the
// attempt down through it; false on failure.
bool ConnectTcpHostOn(SharedSocket& socket, const char* host, uint16_t port, const PollEvent* stop = nullptr,
                      Deadline deadline = Deadline::AfterMs(30000));

}  // namespace qvn
