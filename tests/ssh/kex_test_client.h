#pragma once
// A bare SSH2 client for the key-exchange tests: the real engine class
// (transport, dispatcher, key exchange) over a TCP connection to a peer on
// 127.0.0.1, with the few connection-layer steps the tests need written out
// by hand: the service request, a password login, and a "direct-tcpip"
// channel whose echoed data is checked byte for byte.
//
// A watchdog shuts the connection down at its deadline, so no read of a
// test ever blocks for good.

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/poll_event.h"
#include "ssh/session/connection_params.h"
#include "ssh/connection/ssh2_cli.h"

namespace qvn::test {

// The engine with the hooks the tests watch.
class KexTestEngine : public IKwSSH_v2_CLI {
 public:
  int kexRuns = 0;  // exchanges the server started after the first
  bool RunKeyExchange(const uint8_t* payload, int32_t length) override {
    if (!(Flags() & kSsh2KexRunning) && (Flags() & kSsh2KeysActive)) ++kexRuns;
    return IKwSSH_v2_CLI::RunKeyExchange(payload, length);
  }
};

class KexTestClient {
 public:
  // prefs: the profile's comma lists by group element name ("Cipher",
  // "MAC", ...); unnamed groups get the table order.
  explicit KexTestClient(int64_t deadlineMs = 60000);
  ~KexTestClient();
  KexTestClient(const KexTestClient&) = delete;
  KexTestClient& operator=(const KexTestClient&) = delete;

  // One group of the preferences as a comma list ("Cipher", "aes128-cbc").
  void Prefer(const std::string& element, const std::string& methods);

  // TCP, identification lines, transport attached.
  bool Connect(int port);
  // The same over a connection made elsewhere (one end of a socket pair).
  bool ConnectOver(std::shared_ptr<SharedSocket> socket);
  // RunInitialKeyExchange.
  bool KeyExchange();
  // SSH_MSG_SERVICE_REQUEST and its accept.
  bool RequestService(const std::string& name);
  // "ssh-userauth" then a "password" login.
  bool LoginWithPassword(const std::string& user, const std::string& password);
  // Opens a "direct-tcpip" channel to 127.0.0.1:port.
  bool OpenDirectChannel(int port);
  // Sends `bytes` bytes of a known pattern in pieces of `piece` bytes
  // through the channel and checks that exactly they come back.
  bool EchoThroughChannel(size_t bytes, size_t piece, std::string* why);
  // For senders on other threads: the pattern's bytes [offset, offset + n)
  // as one data message, regardless of the peer's window (the caller keeps
  // below it).
  bool SendChannelData(size_t offset, size_t n);
  // Session thread: reads until `total` echoed bytes have been checked
  // (counting from *received), adjusting our window as it goes.
  bool ReceiveEcho(size_t total, size_t* received, std::string* why);
  // Sends n SSH_MSG_IGNORE packets of `size` data bytes each.
  bool SendIgnores(int n, size_t size);

  KexTestEngine& engine() { return engine_; }
  IKwSessionSettings& settings() { return settings_; }
  std::vector<std::string> Errors() const;
  std::string Describe() const;

 private:
  static int32_t Callback(int32_t code, intptr_t data, void* user);
  bool Wait(std::initializer_list<uint8_t> replies, const uint8_t** reply, int32_t* length);
  bool ReadEchoMessage(size_t total, size_t* received, std::string* why);

  int64_t deadlineMs_;
  IKwSessionSettings settings_;
  KexTestEngine engine_;
  std::shared_ptr<SharedSocket> socket_;
  PollEvent done_;
  std::thread watchdog_;
  mutable std::mutex mutex_;
  std::vector<std::string> errors_;
  std::vector<std::pair<std::string, std::string>> prefs_;
  uint32_t peerChannel_ = 0;
  uint32_t peerWindow_ = 0;
  uint32_t peerMaxPacket_ = 0;
  uint32_t ourWindowUsed_ = 0;
};

}  // namespace qvn::test
