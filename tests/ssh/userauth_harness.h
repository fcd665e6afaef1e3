#pragma once
// User authentication against a scripted server: the client engine on one
// end of a socket pair, a peer transport on the other end whose script runs
// on its own thread (no keys, so the payloads are what the methods send).
// The user interface is played by a recorder that logs every event,
// answers prompts from a queue (an empty queue cancels) and serves the
// Login Agent requests from a real key store.

#include <cstdint>
#include <condition_variable>
#include <deque>
#include <map>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "ssh/trust/agent_key_list.h"
#include "ssh/session/connection_params.h"
#include "ssh/connection/ssh2_cli.h"
#include "ssh/codec/ssh_reader.h"

namespace qvn::test {

using Bytes = std::vector<uint8_t>;

// Builds a message: Message(50).Str("user").Bool(false).U32(3).bytes.
struct Message {
  explicit Message(uint8_t type) { bytes.push_back(type); }
  Message& Byte(uint8_t v);
  Message& Bool(bool v) { return Byte(v ? 1 : 0); }
  Message& U32(uint32_t v);
  Message& Str(const std::string& s);
  Message& Raw(const Bytes& b);
  operator Bytes() const { return bytes; }
  Bytes bytes;
};

// Reads the fields of a message the client sent.
struct Fields {
  explicit Fields(const Bytes& message) : bytes(message), reader(bytes.data() + (bytes.empty() ? 0 : 1),
                                                                   bytes.empty() ? 0 : bytes.size() - 1) {}
  uint8_t type() const { return bytes.empty() ? 0 : bytes[0]; }
  std::string Str();
  bool Bool();
  uint32_t U32();
  bool AtEnd() const { return reader.ok() && reader.Remaining() == 0; }
  Bytes bytes;
  SshReader reader;
};

// The fields of a USERAUTH_REQUEST head.
struct UserAuthRequest {
  uint8_t type = 0;
  std::string user, service, method;
};
UserAuthRequest ReadUserAuthHead(Fields& f);

// What the user interface saw and how it answers.
class UiRecorder {
 public:
  // Queued answers for prompts; nullopt cancels that prompt. With the queue
  // empty, a prompt is cancelled.
  void Answer(std::optional<std::string> answer);
  // The log lines as the connection log shows them ("[ ERROR   ] " etc.).
  std::vector<std::string> Log() const;
  std::vector<std::string> Prompts() const;
  std::vector<std::string> Captions() const;
  std::vector<int> Masked() const;
  // Login Agent traffic as "700 kind" / "701 kind secret" / "702 kind".
  std::vector<std::string> AgentTraffic() const;
  // Banners (551) in UTF-8.
  std::vector<std::string> Banners() const;
  // Message boxes as "caption|text".
  std::vector<std::string> Boxes() const;
  // Every event code in order; waits for one with a deadline.
  std::vector<int32_t> Codes() const;
  bool WaitForCode(int32_t code, int timeoutMs);
  // The button for a box by its caption; boxAnswer for the others.
  std::map<std::string, int32_t> boxAnswers;
  int32_t boxAnswer = 2;
  bool agentEnabled = true;
  IKwAgentKeyList agent;

  static int32_t Callback(int32_t code, intptr_t data, void* user);

 private:
  mutable std::mutex mutex_;
  std::deque<std::optional<std::string>> answers_;
  std::vector<std::string> log_, prompts_, captions_, agentTraffic_, boxes_, banners_;
  std::vector<int> masked_;
  std::vector<int32_t> codes_;
  std::condition_variable codeArrived_;
};

// A host key object that writes a fixed blob.
std::shared_ptr<class IKwSSH_v2_HostKey> FixedHostKey(const std::string& blob);

class ScriptedPeer {
 public:
  explicit ScriptedPeer(IKwSSH_v2_TransportLayer& transport) : transport_(transport) {}
  // The next message from the client; empty when the connection ended.
  Bytes Read();
  void Send(const Bytes& message);
  // Reads a USERAUTH_REQUEST and checks its head.
  Fields ExpectRequest(const std::string& method);

 private:
  IKwSSH_v2_TransportLayer& transport_;
};

class AuthLink {
 public:
  // The user interface may be shared between links, as one program's
  // Login Agent outlives its sessions.
  // With tcp, the two ends are a loopback TCP connection (the host-based
  // method names the local address of the gateway connection).
  explicit AuthLink(UiRecorder* sharedUi = nullptr, bool tcp = false);
  ~AuthLink();
  // Runs the server's script on its own thread.
  void Serve(std::function<void(ScriptedPeer&)> script);
  // Runs fn on the client side with a deadline (30 s); on time-out both
  // sockets are shut down and the test fails. Waits for the script too.
  int Run(std::function<int(IKwSSH_v2_CLI&)> fn);
  // Sets the method order from names ("password", ...).
  void SetOrder(const std::vector<std::string>& names);

  IKwConnectionParams params;
  IKwSsh2AlgorithmPrefs prefs;
  IKwSSH_v2_CLI engine;
  IKwSSH_v2_TransportLayer peerTransport;

 private:
  std::unique_ptr<UiRecorder> ownUi_;

 public:
  UiRecorder& ui;

 private:
  std::shared_ptr<SharedSocket> client_, server_;
  std::thread script_;
};

}  // namespace qvn::test
