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

// A dotted address is used as it is ("0.0.0.0" fails); any other text is
// resolved and its first IPv4 address taken. One connect attempt, ended by
// the deadline or by `stop` (which may be null). Null on failure, with
// WSAGetLastError() saying why.
std::shared_ptr<SharedSocket> ConnectTcpHost(const char* host, uint16_t port, const PollEvent* stop = nullptr,
                                             Deadline deadline = Deadline::AfterMs(30000));
// The same on a socket made beforehand, so that another thread can shut the
// attempt down through it; false on failure.
bool ConnectTcpHostOn(SharedSocket& socket, const char* host, uint16_t port, const PollEvent* stop = nullptr,
                      Deadline deadline = Deadline::AfterMs(30000));

}  // namespace qvn
