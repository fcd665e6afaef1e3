#include "peers/scripted_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <chrono>

#include "platform/socket_io.h"

namespace qvn::test {

std::string ScriptedConnection::Read(size_t n, int timeoutMs) {
  std::string out(n, '\0');
  IoResult r = ReceiveExactly(*socket_, out.data(), n, Deadline::AfterMs(timeoutMs));
  out.resize(r.bytes);
  received_ += out;
  return out;
}

std::string ScriptedConnection::ReadUntil(const std::string& terminator, int timeoutMs) {
  Deadline deadline = Deadline::AfterMs(timeoutMs);
  std::string out;
  char c;
  while (out.size() < terminator.size() ||
         out.compare(out.size() - terminator.size(), terminator.size(), terminator) != 0) {
    if (!ReceiveExactly(*socket_, &c, 1, deadline).ok()) break;
    out += c;
  }
  received_ += out;
  return out;
}

bool ScriptedConnection::Write(const std::string& bytes) {
  return SendAll(*socket_, bytes.data(), bytes.size(), Deadline::AfterMs(10000)).ok();
}

void ScriptedConnection::Pause(int ms) { stop_.Wait(static_cast<uint32_t>(ms)); }

bool ScriptedConnection::WaitForPeerClose(int timeoutMs) {
  Deadline deadline = Deadline::AfterMs(timeoutMs);
  char buf[512];
  for (;;) {
    IoResult r = ReceiveSome(*socket_, buf, sizeof(buf), deadline);
    if (r.ok()) {
      received_.append(buf, r.bytes);
      continue;
    }
    return r.status == IoStatus::kClosed || r.status == IoStatus::kError;
  }
}

void ScriptedConnection::HoldUntilStopped(int maxMs) {
  Deadline end = Deadline::AfterMs(maxMs);
  char buf[512];
  while (!end.Expired()) {
    if (stop_.Wait(10)) return;
    IoResult r = ReceiveSome(*socket_, buf, sizeof(buf), Deadline::AfterMs(10));
    if (r.ok()) {
      received_.append(buf, r.bytes);
    } else if (r.status != IoStatus::kTimedOut) {
      return;  // the peer closed, or the connection is gone
    }
  }
}

ScriptedServer::ScriptedServer(Script script) : script_(std::move(script)) {
  listener_ = SharedSocket::CreateTcp();
  int one = 1;
  ::setsockopt(listener_->fd(), SOL_SOCKET, SO_REUSEADDR, &one, sizeof(one));
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ::bind(listener_->fd(), reinterpret_cast<sockaddr*>(&a), sizeof(a));
  ::listen(listener_->fd(), 64);
  socklen_t len = sizeof(a);
  ::getsockname(listener_->fd(), reinterpret_cast<sockaddr*>(&a), &len);
  port_ = ntohs(a.sin_port);
  acceptThread_ = std::thread([this] { AcceptLoop(); });
}

ScriptedServer::~ScriptedServer() {
  stop_.Set();
  listener_->Shutdown();
  acceptThread_.join();
  {
    std::lock_guard<std::mutex> lock(mutex_);
    for (auto& s : open_) s->Shutdown();
  }
  for (auto& t : threads_) t.join();
}

void ScriptedServer::AcceptLoop() {
  for (;;) {
    auto s = AcceptConnection(*listener_, nullptr, Deadline::Never());
    if (!s) return;
    ++connections_;
    std::lock_guard<std::mutex> lock(mutex_);
    if (stop_.IsSet()) {
      s->Shutdown();
      return;
    }
    open_.push_back(s);
    threads_.emplace_back([this, s]() mutable {
      ScriptedConnection::End end = ScriptedConnection::End::kShutDown;
      {
        ScriptedConnection c(s, stop_);
        script_(c);
        end = c.end();
      }
      if (end == ScriptedConnection::End::kReset) {
        // Closing with a zero linger time sends RST.
        linger abort{1, 0};
        ::setsockopt(s->fd(), SOL_SOCKET, SO_LINGER, &abort, sizeof(abort));
      } else {
        s->Shutdown();
      }
      if (end != ScriptedConnection::End::kShutDown) {
        // This thread holds the last reference once the server forgets it.
        std::lock_guard<std::mutex> lock(mutex_);
        std::erase(open_, s);
      }
      s.reset();
      ++done_;
    });
  }
}

namespace {
template <typename F>
bool WaitFor(F ready, int timeoutMs) {
  auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  while (!ready()) {
    if (std::chrono::steady_clock::now() >= end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}
}  // namespace

bool ScriptedServer::WaitForConnections(int n, int timeoutMs) {
  return WaitFor([&] { return connections_.load() >= n; }, timeoutMs);
}

bool ScriptedServer::WaitForScriptsDone(int n, int timeoutMs) {
  return WaitFor([&] { return done_.load() >= n; }, timeoutMs);
}

}  // namespace qvn::test
