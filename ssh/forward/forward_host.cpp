#include "ssh/forward/forward_host.h"

#include <netinet/tcp.h>
#include <fcntl.h>
#include <sys/socket.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <thread>

#include "platform/name_resolver.h"
#include "platform/socket_io.h"
#include "platform/win_error.h"
#include "ssh/connection/ssh2_channel_constants.h"

namespace qvn {

namespace {

// Pause after a failed accept (descriptors used up) before the next try.
constexpr int kAcceptRetryMs = 100;
// A session with more listeners leaves the rest to their accept threads.
constexpr size_t kListenersPolledAtOnce = 8;

}  // namespace

bool ListenAddressOf(IKwPortMapping& m, bool dynamic, uint32_t fallback, uint32_t* address) {
  const bool portsFit = m.localPort >= 0 && m.localPort <= 65535 &&
                        (dynamic || (m.destinationPort >= 1 && m.destinationPort <= 65535));
  if (!portsFit || (m.bindAddress && !ParseIPv4Address(m.bindAddress, address))) {
    m.lastError = int32_t(WSAEINVAL);
    return false;
  }
  if (!m.bindAddress) *address = fallback;
  return true;
}

bool IKwForwardHost::StartListener(IKwPortMapping& m, uint32_t address, std::shared_ptr<void> owner,
                                   AcceptHandler handler, Running running) {
  auto listener = std::make_shared<IKwListenerNode>();
  listener->mapping = &m;
  listener->socket = SharedSocket::CreateTcp();
  if (!listener->socket) {
    m.lastError = int32_t(WSAGetLastError());
    return false;
  }
  const int fd = listener->socket->fd();
  sockaddr_in local{};
  local.sin_family = AF_INET;
  local.sin_addr.s_addr = address;
  local.sin_port = htons(uint16_t(m.localPort));
  // Connections of an earlier session on this port linger in TIME_WAIT;
  // without this a new session could not listen there for a minute. (A
  // port another socket listens on is still refused here.)
  int reuse = 1;
  ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &reuse, sizeof(reuse));
  if (::bind(fd, reinterpret_cast<sockaddr*>(&local), sizeof(local)) != 0 || ::listen(fd, SOMAXCONN) != 0) {
    m.lastError = int32_t(WsaErrorFromErrno(errno));
    return false;
  }
  if (m.localPort == 0) {
    socklen_t length = sizeof(local);
    if (::getsockname(fd, reinterpret_cast<sockaddr*>(&local), &length) == 0) m.localPort = ntohs(local.sin_port);
  }
  // Two threads may take its connections (TakeWaitingConnections): the
  // one that loses never blocks in accept().
  const int flags = ::fcntl(fd, F_GETFL, 0);
  if (flags < 0 || ::fcntl(fd, F_SETFL, flags | O_NONBLOCK) != 0) {
    m.lastError = int32_t(WsaErrorFromErrno(errno));
    return false;
  }
  listener->target.preset = m.preset != 0;
  listener->target.dynamic = !listener->target.preset && !m.destinationHost;
  if (m.destinationHost) listener->target.host = m.destinationHost;
  listener->target.port = uint32_t(m.destinationPort);
  listener->handler = std::move(handler);
  listener->running = std::move(running);
  if (!listener->acceptThread.Start([this, owner, listener] {
        try {
          AcceptLoop(listener);
        } catch (...) {
          // A fault ends this listener; the session goes on.
          Report(Fault::kListener);
        }
        listener->socket->Shutdown();
      })) {
    m.lastError = int32_t(WSAGetLastError());
    return false;
  }
  std::lock_guard<std::mutex> lock(lock_);
  listeners_.push_back(listener);
  if (stopping_.load()) listener->socket->Shutdown();
  return true;
}

void IKwForwardHost::AcceptLoop(const std::shared_ptr<IKwListenerNode>& listener) {
  while (!stopping_.load() && listener->running()) {
    sockaddr_in peer{};
    IoStatus status = IoStatus::kOk;
    std::shared_ptr<SharedSocket> client = AcceptConnection(*listener->socket, &peer, Deadline::Never(), &status);
    if (!client) {
      if (status != IoStatus::kError || listener->socket->IsShutDown()) break;
      // Out of descriptors or memory: other connections may end and free
      // some, so the listener keeps going.
      std::this_thread::sleep_for(std::chrono::milliseconds(kAcceptRetryMs));
      continue;
    }
    HandOver(*listener, client, peer);
  }
}

void IKwForwardHost::HandOver(IKwListenerNode& listener, const std::shared_ptr<SharedSocket>& client,
                              const sockaddr_in& peer) {
  // Data goes out as the gateway delivers it; the packets are the
  // batching, Nagle's delay would only add latency to short exchanges.
  const int one = 1;
  ::setsockopt(client->fd(), IPPROTO_TCP, TCP_NODELAY, &one, sizeof(one));
  if (!listener.handler(client, listener.target, peer)) client->Shutdown();
}

void IKwForwardHost::TakeWaitingConnections() {
  if (stopping_.load()) return;
  std::shared_ptr<IKwListenerNode> listeners[kListenersPolledAtOnce];
  size_t count = 0;
  {
    std::unique_lock<std::mutex> lock(lock_, std::try_to_lock);
    if (!lock.owns_lock()) return;
    for (const auto& l : listeners_) {
      if (count == kListenersPolledAtOnce) break;
      listeners[count++] = l;
    }
  }
  for (size_t i = 0; i < count; ++i) {
    IKwListenerNode& l = *listeners[i];
    if (!l.running()) continue;
    sockaddr_in peer{};
    if (std::shared_ptr<SharedSocket> client = AcceptWaitingConnection(*l.socket, &peer)) HandOver(l, client, peer);
  }
}

void IKwForwardHost::Stop() {
  stopping_.store(true);
  std::vector<std::shared_ptr<IKwListenerNode>> listeners;
  {
    std::lock_guard<std::mutex> lock(lock_);
    listeners = listeners_;
  }
  for (const auto& l : listeners) l->socket->Shutdown();
}

void IKwForwardHost::CloseListeners() {
  std::vector<std::shared_ptr<IKwListenerNode>> listeners;
  {
    std::lock_guard<std::mutex> lock(lock_);
    listeners = listeners_;
  }
  for (const auto& l : listeners) l->socket->Shutdown();
  for (const auto& l : listeners) l->acceptThread.Join(kForwardThreadJoinMs);
}

bool IKwForwardHost::RunOnConnectionThread(std::shared_ptr<void> owner, std::function<void()> job) {
  std::shared_ptr<IKwConnectionWorker> worker;
  {
    std::lock_guard<std::mutex> lock(workersLock_);
    if (!waiting_.empty()) {
      worker = std::move(waiting_.back());
      waiting_.pop_back();
    }
  }
  if (worker) {
    // Taken off the waiting list, it waits for exactly this job.
    std::lock_guard<std::mutex> lock(worker->mutex);
    worker->job = std::move(job);
    worker->wake.notify_one();
    return true;
  }
  worker = std::make_shared<IKwConnectionWorker>();
  worker->job = std::move(job);
  {
    std::lock_guard<std::mutex> lock(workersLock_);
    workers_.push_back(worker);
  }
  if (worker->thread.Start([this, owner, worker] { ConnectionThreadLoop(worker); })) return true;
  std::lock_guard<std::mutex> lock(workersLock_);
  std::erase(workers_, worker);
  return false;
}

void IKwForwardHost::Report(Fault fault) noexcept {
  try {
    if (onFault) onFault(fault);
  } catch (...) {
  }
}

void IKwForwardHost::ConnectionThreadLoop(const std::shared_ptr<IKwConnectionWorker>& worker) {
  try {
    ServeConnectionsInTurn(worker);
  } catch (...) {
    // Each connection guards itself; this is the waiting between them.
    Report(Fault::kConnection);
    std::lock_guard<std::mutex> lock(workersLock_);
    std::erase(waiting_, worker);
    std::erase(workers_, worker);
  }
}

void IKwForwardHost::ServeConnectionsInTurn(const std::shared_ptr<IKwConnectionWorker>& worker) {
  std::function<void()> job;
  {
    std::lock_guard<std::mutex> lock(worker->mutex);
    job = std::move(worker->job);
  }
  for (;;) {
    try {
      job();
    } catch (...) {
      // A fault ends this connection, not the others or the process.
      Report(Fault::kConnection);
    }
    job = nullptr;  // the connection is freed now, not when the next one comes
    {
      std::lock_guard<std::mutex> lock(workersLock_);
      if (stopping_.load() || waiting_.size() >= kWaitingConnectionThreads) {
        std::erase(workers_, worker);
        return;
      }
      waiting_.push_back(worker);
    }
    std::unique_lock<std::mutex> lock(worker->mutex);
    const auto handedOver = [&worker] { return worker->job != nullptr || worker->stop; };
    if (!worker->wake.wait_for(lock, std::chrono::milliseconds(kConnectionThreadIdleMs), handedOver)) {
      lock.unlock();
      {
        std::lock_guard<std::mutex> listLock(workersLock_);
        auto it = std::find(waiting_.begin(), waiting_.end(), worker);
        if (it != waiting_.end()) {
          waiting_.erase(it);
          std::erase(workers_, worker);
          return;
        }
      }
      // Another thread took this one off the list just now: its job is on
      // the way.
      lock.lock();
      worker->wake.wait(lock, handedOver);
    }
    if (!worker->job) {
      lock.unlock();
      std::lock_guard<std::mutex> listLock(workersLock_);
      std::erase(workers_, worker);
      return;
    }
    job = std::move(worker->job);
  }
}

void IKwForwardHost::Join() {
  stopping_.store(true);
  CloseListeners();
  std::vector<std::shared_ptr<IKwConnectionWorker>> workers;
  {
    std::lock_guard<std::mutex> lock(workersLock_);
    // No thread waits from now on (stopping_ is set): the waiting ones end.
    for (const auto& w : waiting_) {
      std::lock_guard<std::mutex> workerLock(w->mutex);
      w->stop = true;
      w->wake.notify_one();
    }
    waiting_.clear();
    workers = workers_;
  }
  for (const auto& w : workers) w->thread.Join(kForwardThreadJoinMs);
  std::lock_guard<std::mutex> lock(lock_);
  // The listening descriptors close now, so clients still waiting in their
  // backlogs are refused instead of left hanging.
  listeners_.clear();
}

}  // namespace qvn
