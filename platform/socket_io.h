#pragma once
// Blocking socket operations with a deadline, all woken at once by
// SharedSocket::Shutdown() from another thread. Waits use poll(), never
// select(); sends use MSG_NOSIGNAL and loop over short writes.
//
// Every failing call sets WSAGetLastError() (per thread): a time-out gives
// WSAETIMEDOUT, a Shutdown() WSAEINTR, other failures the Winsock number of
// errno. A peer's orderly close is IoStatus::kClosed and leaves it alone.

#include <netinet/in.h>
#include <poll.h>

#include <cstddef>
#include <cstdint>
#include <memory>

#include "platform/deadline.h"
#include "platform/poll_event.h"
#include "platform/socket.h"

namespace qvn {

enum class IoStatus {
  kOk,
  kClosed,    // the peer closed the connection (receive returned 0)
  kTimedOut,  // the deadline passed
  kStopped,   // Shutdown() was called on the socket
  kError,     // any other failure; see WSAGetLastError()
};

struct IoResult {
  IoStatus status = IoStatus::kOk;
  size_t bytes = 0;  // bytes moved before the call ended, also on failure
  bool ok() const { return status == IoStatus::kOk; }
};

// Waits until the socket is ready for `events` (POLLIN, POLLOUT). kOk also
// when the socket reports an error or hang-up: the next call on it says what.
IoStatus WaitSocket(SharedSocket& s, short events, Deadline deadline);

enum class WaitResult { kSocketReady, kEventSet, kTimedOut, kStopped, kError };
// Waits for the socket or the event, whichever comes first (the event wins a
// tie). A Shutdown() of the socket gives kStopped.
WaitResult WaitSocketOrEvent(SharedSocket& s, short events, const PollEvent& event,
                             Deadline deadline);

// Non-blocking connect, waited for up to the deadline; the socket is left in
// blocking mode. Shutdown() ends the attempt with kStopped.
IoStatus ConnectSocket(SharedSocket& s, const sockaddr_in& address, Deadline deadline);

// Sends all n bytes, looping over short writes.
IoResult SendAll(SharedSocket& s, const void* data, size_t n,
                 Deadline deadline = Deadline::Never());

// Sets WSAGetLastError() for a failing status (as the calls here do) and
// returns the status.
IoStatus IoFailure(IoStatus status, int err = 0);

// One read that never blocks: true with *result set when it brought data,
// the peer's end or a failure; false when nothing is there yet.
bool ReceiveNow(SharedSocket& s, void* buffer, size_t max, IoResult* result);

// Whatever is there, up to max bytes, once the socket is readable.
IoResult ReceiveSome(SharedSocket& s, void* buffer, size_t max, Deadline deadline);

// Exactly n bytes, however the peer splits them into segments; bytes tells
// how many arrived when the call fails.
IoResult ReceiveExactly(SharedSocket& s, void* buffer, size_t n, Deadline deadline);

// A connection already waiting in a non-blocking listener's backlog, or
// null at once when there is none (or it cannot be taken now).
std::shared_ptr<SharedSocket> AcceptWaitingConnection(SharedSocket& listener, sockaddr_in* peer);

// The next connection of a listening socket; null with the status in *status
// when the listener was shut down, failed or the deadline passed. The peer's
// address goes to *peer when given.
std::shared_ptr<SharedSocket> AcceptConnection(SharedSocket& listener, sockaddr_in* peer,
                                               Deadline deadline, IoStatus* status = nullptr);

// SO_SNDBUF raised to at least `bytes` (never lowered).
void EnsureSendBuffer(SharedSocket& s, int bytes);

}  // namespace qvn
