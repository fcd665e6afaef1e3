#pragma once
// A TCP server on 127.0.0.1 whose every connection runs a test's script on
// its own thread: replies split into segments, malformed replies, stalls,
// whatever no real peer does.
//
//   ScriptedServer server([](ScriptedConnection& c) {
//     c.Read(3);                 // the SOCKS 5 greeting
//     c.Write("\x05");           // the method reply in two segments
//     c.Pause(50);
//     c.Write(std::string("\x00", 1));
//     c.HoldUntilStopped();      // then stall
//   });
//   ... connect to server.port() ...
//
// Every wait is bounded, and the destructor wakes and joins every script,
// so a test never hangs on it.

#include <atomic>
#include <functional>
#include <memory>
#include <string>

#include "peers/loopback_server.h"
#include "platform/socket.h"
#include "platform/sync_event.h"

namespace qvn::test {

class ScriptedConnection {
 public:
  ScriptedConnection(std::shared_ptr<SharedSocket> socket, Event& stop)
      : socket_(std::move(socket)), stop_(stop) {}

  // Exactly n bytes (less when the peer closed or the time-out passed).
  std::string Read(size_t n, int timeoutMs = 10000);
  // Up to and including the terminator (or what came before a time-out).
  std::string ReadUntil(const std::string& terminator, int timeoutMs = 10000);
  bool Write(const std::string& bytes);
  // Sleeps, ending early when the server stops.
  void Pause(int ms);
  // Until the peer closes or shuts down its side; false on time-out.
  bool WaitForPeerClose(int timeoutMs = 10000);
  // Holds the connection open without a word until the server stops or the
  // peer closes (what the peer sends meanwhile is kept in received()).
  void HoldUntilStopped(int maxMs = 120000);
  // Everything read so far on this connection.
  const std::string& received() const { return received_; }
  // How the connection ends when the script returns: by default it is shut
  // down (FIN) and its descriptor kept until the server goes; CloseAtEnd
  // also closes the descriptor at once (RST if the peer's bytes are still
  // unread), ResetAtEnd closes with RST only.
  enum class End { kShutDown, kClose, kReset };
  void CloseAtEnd() { end_ = End::kClose; }
  void ResetAtEnd() { end_ = End::kReset; }
  End end() const { return end_; }

 private:
  std::shared_ptr<SharedSocket> socket_;
  Event& stop_;
  std::string received_;
  End end_ = End::kShutDown;
};

class ScriptedServer {
 public:
  using Script = std::function<void(ScriptedConnection&)>;
  explicit ScriptedServer(Script script);
  ~ScriptedServer();
  ScriptedServer(const ScriptedServer&) = delete;
  ScriptedServer& operator=(const ScriptedServer&) = delete;

  int port() const { return server_.port(); }
  int connections() const { return server_.connections(); }
  // True once n connections were accepted.
  bool WaitForConnections(int n, int timeoutMs = 10000);
  // True once n scripts have returned.
  bool WaitForScriptsDone(int n, int timeoutMs = 10000);

 private:
  void Serve(std::shared_ptr<SharedSocket> s);

  Script script_;
  Event stop_;
  std::atomic<int> done_{0};
  LoopbackServer server_;  // last: its threads use the members above
};

}  // namespace qvn::test
