#pragma once
// A forwarding engine against a scripted gateway, without key exchange or
// authentication: the engine's handshake steps succeed at once and both
// ends speak unencrypted packets over a socket pair. The test plays the
// gateway message by message, with a deadline on every read.

#include <netinet/in.h>

#include <atomic>
#include <functional>
#include <initializer_list>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "peers/tunnel_clients.h"
#include "platform/socket.h"
#include "platform/sync_event.h"
#include "ssh/session/connection_params.h"
#include "ssh/session/port_mapping.h"
#include "ssh/forward/ssh2_port_forward.h"

namespace qvn::test {

using Bytes = std::vector<uint8_t>;

// The engine with the handshake reduced to nothing.
class PlainEngine : public IKwSSH_v2_PortForward {
 protected:
  bool HandshakeKeyExchange() override { return true; }
  bool HandshakeHostKeyCheck() override { return true; }
  bool HandshakeAuthentication() override { return true; }
};

// The gateway end of the socket pair.
class ScriptedGateway {
 public:
  explicit ScriptedGateway(std::shared_ptr<SharedSocket> socket) : socket_(std::move(socket)) {}
  bool Send(const Bytes& payload);
  // Several packets in one write, so that the engine reads them at once.
  bool SendTogether(std::initializer_list<Bytes> payloads);
  // The next message whose number is wanted; others (keep-alives, window
  // adjustments when not wanted) are skipped. Empty on time-out or end.
  std::optional<Bytes> Next(std::initializer_list<uint8_t> wanted, int timeoutMs = 10000);
  // Any next message.
  std::optional<Bytes> NextAny(int timeoutMs = 10000);
  SharedSocket& socket() { return *socket_; }

 private:
  std::shared_ptr<SharedSocket> socket_;
};

struct OpenRequest {
  std::string type;
  uint32_t sender = 0;
  uint32_t window = 0;
  uint32_t maxPacket = 0;
  Bytes data;  // the type-specific data
};
std::optional<OpenRequest> ParseOpen(const Bytes& message);

// Payload builders.
Bytes U32(uint32_t v);
Bytes Str(const std::string& s);
Bytes Msg(uint8_t number, std::initializer_list<Bytes> parts);
uint32_t ReadU32(const Bytes& b, size_t at);

class ForwardRig {
 public:
  ForwardRig();
  ~ForwardRig();

  IKwPortMappingList& mappings() { return local_; }
  IKwPortMappingList& remoteMappings() { return remote_; }
  // Starts the run and waits for "session started"; false when it did not come.
  bool Start(int32_t keepAliveSeconds = 0);
  // Ends the run as Stop does and waits for it; false when it did not end in time.
  bool Stop(int timeoutMs = 15000);
  bool RunEnded() const { return ended_.load(); }
  bool WaitForRunEnd(int timeoutMs);

  // The n-th mapping in list order.
  IKwPortMapping* Mapping(int n);
  int Port(int n) { return Mapping(n)->localPort; }

  // The gateway takes the next CHANNEL_OPEN and confirms it with its own
  // channel number, window and maximum packet; returns the open.
  std::optional<OpenRequest> AcceptOpen(uint32_t ourId, uint32_t window = 0x200000, uint32_t maxPacket = 0x8000);

  std::vector<std::string> Lines() const;
  bool HasLine(const std::string& line) const;
  bool WaitForLine(const std::string& line, int timeoutMs = 10000) const;
  int32_t CountEvents(int32_t code, intptr_t data) const;
  // True once such an event arrived (channel-closed events count with data 0).
  bool WaitForEvent(int32_t code, intptr_t data, int timeoutMs = 10000) const;

  std::shared_ptr<PlainEngine> engine;
  std::unique_ptr<ScriptedGateway> gateway;
  IKwConnectionParams params;
  // Runs for every event after it was recorded, on the engine's thread
  // that sent it; it may throw, as a failing user interface would.
  std::function<void(int32_t code, intptr_t data)> onEvent;

 private:
  static int32_t Callback(int32_t code, intptr_t data, void* user);

  IKwSsh2AlgorithmPrefs prefs_;
  IKwPortMappingList local_;
  IKwPortMappingList remote_;
  std::shared_ptr<SharedSocket> engineSide_;
  std::thread runner_;
  std::atomic<bool> ended_{false};
  Event started_;
  Event endedEvent_;
  mutable std::mutex mutex_;
  std::vector<std::pair<int32_t, intptr_t>> codes_;
  std::vector<std::string> lines_;
};

}  // namespace qvn::test
