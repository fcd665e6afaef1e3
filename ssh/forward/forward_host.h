#pragma once
// IKwForwardHost: what both forwarding engines share around their
// channels: one listening socket with its accept thread per mapping, and
// the pool of connection threads that serve accepted connections (and the
// gateway's own openings) one after another.
//
//   - StartListener (session thread): binds and listens for one mapping and
//     starts its accept thread; the mapping keeps the Winsock error of a
//     failed step. Each accepted connection goes to the engine's handler on
//     the accept thread, which hands its work to a connection thread.
//   - TakeWaitingConnections (the session thread, while it polls the
//     gateway): the same for connections already waiting in a backlog, one
//     wake-up of the accept thread sooner.
//   - RunOnConnectionThread (any thread): runs a job on a waiting thread of
//     the pool or a new one. A thread whose job has ended waits a moment for
//     the next one (a few at a time), so a client that connects again and
//     again does not pay a thread start and end each time.
//   - Stop (any thread): no new waiting, every listener shut down; never
//     waits. Join (the run's end): waits up to 5000 ms for each accept
//     thread and each connection thread, then closes the listeners.
//
// Threads co-own what the engine gives as `owner`, so nothing they use is
// freed under them. A fault on any of these threads ends that connection
// (or listener), never the process.

#include <netinet/in.h>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/socket.h"
#include "platform/thread.h"
#include "ssh/session/port_mapping.h"

namespace qvn {

// What is logged when a forwarding thread meets a fault (in practice: out
// of memory) and ends only its own connection.
inline constexpr char kListenerFaultText[] = "A local connection was refused after an internal error.";
inline constexpr char kConnectionFaultText[] = "A forwarded connection was closed after an internal error.";

// What a connection needs of its mapping, copied: the mapping list belongs
// to the session and may go while a thread still ends.
struct IKwForwardTarget {
  std::string host;  // empty for dynamic and preset mappings
  uint32_t port = 0;
  bool preset = false;
  bool dynamic = false;
};

// A thread serving connections one after another.
struct IKwConnectionWorker {
  Thread thread;
  std::mutex mutex;
  std::condition_variable wake;
  std::function<void()> job;  // the next connection, handed over by another thread
  bool stop = false;
};

struct IKwListenerNode;

// The address a local mapping listens on (network order): its own bind
// address, or `fallback` when it names none. False, with WSAEINVAL as the
// mapping's error, when its local port does not fit 16 bits, a fixed
// destination's port is outside 1..65535 (rather than cut to another
// port) or its bind address is no IPv4 address.
bool ListenAddressOf(IKwPortMapping& mapping, bool dynamic, uint32_t fallback, uint32_t* address);

// Called on the accept thread with each accepted connection; false
// refuses it (the host shuts it down).
using IKwAcceptHandler = std::function<bool(const std::shared_ptr<SharedSocket>& client,
                                            const IKwForwardTarget& target, const sockaddr_in& peer)>;

struct IKwListenerNode {
  std::shared_ptr<SharedSocket> socket;  // non-blocking
  Thread acceptThread;
  IKwPortMapping* mapping = nullptr;  // borrowed from the session's list
  IKwForwardTarget target;
  IKwAcceptHandler handler;
  std::function<bool()> running;
};

class IKwForwardHost {
 public:
  using AcceptHandler = IKwAcceptHandler;
  // The accept loops go on while this says yes.
  using Running = std::function<bool()>;
  enum class Fault { kListener, kConnection };
  // Told (on the thread concerned) when a listener or a connection thread
  // met a fault and ended only that listener or connection. Set it before
  // the first listener starts.
  std::function<void(Fault)> onFault;

  IKwForwardHost() = default;
  IKwForwardHost(const IKwForwardHost&) = delete;
  IKwForwardHost& operator=(const IKwForwardHost&) = delete;

  // Listens on `address` (network order) and the mapping's port (a port of
  // 0 gets the one the system chose written back) and starts the accept
  // thread; false with the mapping's last error set when a step failed.
  bool StartListener(IKwPortMapping& mapping, uint32_t address, std::shared_ptr<void> owner, AcceptHandler handler,
                     Running running);
  // For a thread that polls without sleeping anyway (the session thread
  // waiting for the gateway's answer): takes the connections waiting in
  // the listeners' backlogs and hands each to its handler, as the accept
  // thread would after its wake-up. Never blocks.
  void TakeWaitingConnections();
  // False when no thread could be had (the job was not run).
  bool RunOnConnectionThread(std::shared_ptr<void> owner, std::function<void()> job);
  void Stop();
  bool Stopping() const { return stopping_.load(); }
  // Shuts the listeners down and waits for their accept threads.
  void CloseListeners();
  // CloseListeners, then ends the waiting connection threads and waits for
  // every connection thread; the listening descriptors close.
  void Join();

 private:
  void AcceptLoop(const std::shared_ptr<IKwListenerNode>& listener);
  // The accepted connection's options, then its handler.
  void HandOver(IKwListenerNode& listener, const std::shared_ptr<SharedSocket>& client, const sockaddr_in& peer);
  void ConnectionThreadLoop(const std::shared_ptr<IKwConnectionWorker>& worker);
  void ServeConnectionsInTurn(const std::shared_ptr<IKwConnectionWorker>& worker);
  void Report(Fault fault) noexcept;

  std::atomic<bool> stopping_{false};
  std::mutex lock_;
  std::vector<std::shared_ptr<IKwListenerNode>> listeners_;
  std::mutex workersLock_;
  std::vector<std::shared_ptr<IKwConnectionWorker>> workers_;
  std::vector<std::shared_ptr<IKwConnectionWorker>> waiting_;
};

}  // namespace qvn
