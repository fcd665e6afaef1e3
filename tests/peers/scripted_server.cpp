/*
 * Runs a test's script against each accepted connection and then ends that connection in the way
 * the script chose. Serve wraps the socket in a ScriptedConnection, whose reads all add to
 * received_ and whose writes and waits have time limits. The shared stop_ event cuts pauses and
 * holds short when the server is destroyed. Counters of connections and finished scripts let the
 * test's thread wait for progress.
 */
#include "peers/scripted_server.h"

#include <sys/socket.h>

#include <chrono>

#include "platform/socket_io.h"

namespace qvn::test {

// The buffer starts at the full n bytes and is cut to what arrived: asking for 10 and getting 4
// before the peer closes returns 4 bytes, without padding.
std::string ScriptedConnection::Read(size_t n, int timeoutMs) {
  std::string out(n, '\0');
  IoResult r = ReceiveExactly(*socket_, out.data(), n, Deadline::AfterMs(timeoutMs));
  out.resize(r.bytes);
  received_ += out;
  return out;
}

// Reads one byte at a time so that nothing after the terminator is taken from the socket; the next
// Read gets it. The one deadline covers the whole call, and an empty terminator returns at once.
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

// Alternates between 10 ms on the stop event and 10 ms on the socket, as no single wait covers
// both. A read that times out just means a quiet peer, so the loop goes on.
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

ScriptedServer::ScriptedServer(Script script)
    : script_(std::move(script)), server_([this](std::shared_ptr<SharedSocket> s) { Serve(std::move(s)); }) {}

ScriptedServer::~ScriptedServer() {
  // The event comes first, so that scripts in Pause or HoldUntilStopped return before the server
  // is stopped.
  stop_.Set();
  server_.Stop();
}

void ScriptedServer::Serve(std::shared_ptr<SharedSocket> s) {
  ScriptedConnection::End end = ScriptedConnection::End::kShutDown;
  {
    // The inner block destroys c, and with it c's reference to the socket, so that the reset
    // further down can drop the last one.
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
  // This thread holds the last reference once the server forgets it.
  if (end != ScriptedConnection::End::kShutDown) server_.Forget(s);
  // Counted only after the reference is dropped, so when WaitForScriptsDone returns true, the
  // connections of those scripts have also been ended.
  s.reset();
  ++done_;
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
  return WaitFor([&] { return server_.connections() >= n; }, timeoutMs);
}

bool ScriptedServer::WaitForScriptsDone(int n, int timeoutMs) {
  return WaitFor([&] { return done_.load() >= n; }, timeoutMs);
}

}  // namespace qvn::test
