/*
 * Drives an SSH2 connection from the client's side one step per call, so that a test can look at
 * the state between steps. Preferences are collected first and take effect when the connection is
 * made; identification, key exchange, login and channel follow in that order, each building on the
 * one before. Requests are written by hand into a byte string and sent through the engine, and
 * replies come from waiting for a set of message numbers. The channel steps share two counts: what
 * the peer still lets us send and what we have received since last giving it room.
 */
#include "kex_test_client.h"

#include <cstring>

#include "foundation/xml_node.h"
#include "peers/tunnel_clients.h"
#include "platform/socket_io.h"
#include "ssh/session/client_version.h"
#include "ssh/transport/identification_exchange.h"
#include "ssh/session/session_callback.h"
#include "ssh/settings/ssh2_algorithm_prefs_reader.h"
#include "ssh/codec/ssh_reader.h"
#include "ssh/codec/ssh_writer.h"

namespace qvn::test {

namespace {

constexpr uint8_t kServiceRequest = 5, kServiceAccept = 6;
constexpr uint8_t kUserauthRequest = 50, kUserauthFailure = 51, kUserauthSuccess = 52;
constexpr uint8_t kChannelOpen = 90, kOpenConfirmation = 91, kOpenFailure = 92, kWindowAdjust = 93,
                  kChannelData = 94, kChannelEof = 96, kChannelClose = 97;
constexpr uint32_t kOurWindow = 1 << 20;

bool SendBytes(IKwSSH_v2_CLI& engine, const IKwByteString& payload) {
  return engine.SendPayload(payload.Bytes(), size_t(payload.length));
}

// Bytes that do not compress, so compressed links carry as much as others.
uint8_t Pattern(size_t i) {
  // Depends on the offset alone, so sender and checker compute the same byte independently and no
  // buffer of expected data has to be kept.
  uint32_t x = static_cast<uint32_t>(i) * 2654435761u;
  x ^= x >> 13;
  x *= 0x5bd1e995u;
  return static_cast<uint8_t>(x >> 24);
}

}  // namespace

KexTestClient::KexTestClient(int64_t deadlineMs) : deadlineMs_(deadlineMs) {
  settings_.connectionParams.clientId = kClientId;
  settings_.connectionParams.callback = Callback;
  settings_.connectionParams.callbackUserData = this;
}

KexTestClient::~KexTestClient() {
  // Set first, so that the watchdog wakes and leaves without a shutdown; otherwise the join would
  // last until the deadline. The thread does not exist if no socket was ever given.
  done_.Set();
  if (watchdog_.joinable()) watchdog_.join();
  engine_.Close();
}

void KexTestClient::Prefer(const std::string& element, const std::string& methods) {
  // Only recorded here. ConnectOver turns the list into settings, so a later call no longer
  // affects the connection.
  prefs_.emplace_back(element, methods);
}

int32_t KexTestClient::Callback(int32_t code, intptr_t data, void* user) {
  auto* self = static_cast<KexTestClient*>(user);
  if (code == kEventError || code == kEventWarning) {
    std::lock_guard<std::mutex> lock(self->mutex_);
    self->errors_.emplace_back(reinterpret_cast<const char*>(data));
  }
  return 0;
}

std::vector<std::string> KexTestClient::Errors() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return errors_;
}

std::string KexTestClient::Describe() const {
  std::string text = "failure: ";
  text += engine_.FailureText();
  for (const auto& e : Errors()) text += "; error event: " + e;
  return text;
}

bool KexTestClient::Connect(int port) { return ConnectOver(ConnectLocal(port)); }

bool KexTestClient::ConnectOver(std::shared_ptr<SharedSocket> socket) {
  IKwXmlNode ssh(u"SSH");
  for (const auto& [element, methods] : prefs_) {
    std::u16string name(element.begin(), element.end()), list(methods.begin(), methods.end());
    IKwXmlNode::FindPath(nullptr, name.c_str(), &ssh, true)->SetAttribute(u"Methods", list.c_str());
  }
  ReadSshAlgorithmPrefs(settings_, &ssh);
  // A failed ConnectLocal arrives as null and must stop here, before the watchdog takes a copy
  // that it would dereference.
  if (!socket) return false;
  socket_ = std::move(socket);
  // The time runs from here over all later steps together, not for each one. The thread holds its
  // own reference, so the socket lives as long as it may be shut down.
  watchdog_ = std::thread([this, s = socket_] {
    if (!done_.Wait(Deadline::AfterMs(deadlineMs_))) s->Shutdown();
  });
  if (!ExchangeIdentification(settings_.connectionParams, settings_, *socket_, Deadline::AfterMs(10000))) return false;
  // Points into settings_, which is declared before engine_ and is therefore destroyed after it.
  engine_.prefs = &settings_.ssh2Prefs;
  engine_.Attach(socket_, &settings_.connectionParams);
  return true;
}

bool KexTestClient::KeyExchange() { return engine_.RunInitialKeyExchange(); }

bool KexTestClient::Wait(std::initializer_list<uint8_t> replies, const uint8_t** reply, int32_t* length) {
  return engine_.SendAndWait(nullptr, replies, reply, length);
}

bool KexTestClient::RequestService(const std::string& name) {
  IKwByteString payload;
  SshWriter w(payload);
  w.PutByte(kServiceRequest);
  w.PutString(name);
  if (!SendBytes(engine_, payload)) return false;
  const uint8_t* reply;
  int32_t n;
  if (!Wait({kServiceAccept}, &reply, &n)) return false;
  SshReader r(reply + 1, size_t(n - 1));
  std::string accepted;
  return r.ReadString(accepted) && accepted == name;
}

bool KexTestClient::LoginWithPassword(const std::string& user, const std::string& password) {
  if (!RequestService("ssh-userauth")) return false;
  IKwByteString payload;
  SshWriter w(payload);
  w.PutByte(kUserauthRequest);
  w.PutString(user);
  w.PutString("ssh-connection");
  w.PutString("password");
  w.PutBool(false);
  w.PutString(password);
  if (!SendBytes(engine_, payload)) return false;
  const uint8_t* reply;
  int32_t n;
  // Failure is in the list too, so a refused login returns at once.
  return Wait({kUserauthSuccess, kUserauthFailure}, &reply, &n) && reply[0] == kUserauthSuccess;
}

bool KexTestClient::OpenDirectChannel(int port) {
  IKwByteString payload;
  SshWriter w(payload);
  w.PutByte(kChannelOpen);
  w.PutString("direct-tcpip");
  w.PutUint32(0);  // our channel
  w.PutUint32(kOurWindow);
  w.PutUint32(32768);
  w.PutString("127.0.0.1");
  w.PutUint32(uint32_t(port));
  w.PutString("127.0.0.1");
  w.PutUint32(40000);
  if (!SendBytes(engine_, payload)) return false;
  const uint8_t* reply;
  int32_t n;
  if (!Wait({kOpenConfirmation, kOpenFailure}, &reply, &n) || reply[0] != kOpenConfirmation) return false;
  SshReader r(reply + 1, size_t(n - 1));
  uint32_t ours = 0;
  // Fields in wire order: our own channel number, read just to get past it, then the peer's
  // number, window and largest packet, which the sending side needs.
  return r.ReadUint32(ours) && r.ReadUint32(peerChannel_) && r.ReadUint32(peerWindow_) &&
         r.ReadUint32(peerMaxPacket_);
}

bool KexTestClient::SendChannelData(size_t offset, size_t n) {
  IKwByteString payload;
  SshWriter w(payload);
  w.PutByte(kChannelData);
  w.PutUint32(peerChannel_);
  // Length and bytes together form an ordinary SSH string, written directly without a temporary
  // copy.
  w.PutUint32(uint32_t(n));
  for (size_t i = 0; i < n; ++i) w.PutByte(Pattern(offset + i));
  return SendBytes(engine_, payload);
}

bool KexTestClient::ReceiveEcho(size_t total, size_t* received, std::string* why) {
  while (*received < total)
    if (!ReadEchoMessage(total, received, why)) return false;
  return true;
}

// One message of the echo; false with the reason on anything unexpected.
bool KexTestClient::ReadEchoMessage(size_t total, size_t* received, std::string* why) {
  const uint8_t* reply;
  int32_t n;
  if (!Wait({kChannelData, kWindowAdjust, kChannelEof, kChannelClose}, &reply, &n)) {
    *why = "read failed after " + std::to_string(*received) + " bytes";
    return false;
  }
  SshReader r(reply + 1, size_t(n - 1));
  uint32_t channel = 0;
  if (!r.ReadUint32(channel) || channel != 0) {
    *why = "message for another channel";
    return false;
  }
  if (reply[0] == kWindowAdjust) {
    // Counts as progress although *received stays the same; the callers simply loop. This is the
    // one place where the peer's window grows.
    uint32_t add = 0;
    r.ReadUint32(add);
    peerWindow_ += add;
    return true;
  }
  if (reply[0] != kChannelData) {
    *why = "channel ended after " + std::to_string(*received) + " bytes";
    return false;
  }
  const uint8_t* data;
  uint32_t length;
  if (!r.ReadString(data, length)) {
    *why = "malformed data message";
    return false;
  }
  for (uint32_t i = 0; i < length; ++i) {
    // Surplus bytes fail as well as wrong ones: with total 100 and 90 received, a message of 20
    // stops at i = 10, byte 100.
    if (*received + i >= total || data[i] != Pattern(*received + i)) {
      *why = "echoed byte " + std::to_string(*received + i) + " differs";
      return false;
    }
  }
  *received += length;
  ourWindowUsed_ += length;
  // Room is given back once more than half is used. With 32768-byte messages, 16 make exactly
  // 524288 and do not trigger it; the 17th returns all 557056 at once.
  if (ourWindowUsed_ > kOurWindow / 2) {
    IKwByteString adjust;
    SshWriter a(adjust);
    a.PutByte(kWindowAdjust);
    a.PutUint32(peerChannel_);
    a.PutUint32(ourWindowUsed_);
    ourWindowUsed_ = 0;
    if (!SendBytes(engine_, adjust)) {
      *why = "window adjust failed";
      return false;
    }
  }
  return true;
}

bool KexTestClient::EchoThroughChannel(size_t bytes, size_t piece, std::string* why) {
  size_t sent = 0, received = 0;
  if (peerMaxPacket_ && piece > peerMaxPacket_) piece = peerMaxPacket_;
  while (received < bytes) {
    // Keep a bounded amount in flight, within the peer's window.
    while (sent < bytes && peerWindow_ > 0 && sent - received < 256 * 1024) {
      // The smallest of remainder, piece and window: with 5000 bytes left, pieces of 4096 and a
      // window of 1000, n is 1000. piece must not be 0, or sent would never advance.
      size_t n = bytes - sent < piece ? bytes - sent : piece;
      if (n > peerWindow_) n = peerWindow_;
      if (!SendChannelData(sent, n)) {
        *why = "send failed";
        return false;
      }
      sent += n;
      peerWindow_ -= uint32_t(n);
    }
    if (!ReadEchoMessage(bytes, &received, why)) return false;
  }
  return true;
}

bool KexTestClient::SendIgnores(int n, size_t size) {
  for (int i = 0; i < n; ++i) {
    IKwByteString payload;
    SshWriter w(payload);
    w.PutByte(2);
    w.PutUint32(uint32_t(size));
    // Shifting the pattern by the packet's index keeps successive packets from being identical.
    for (size_t j = 0; j < size; ++j) w.PutByte(Pattern(j + size_t(i)));
    if (!SendBytes(engine_, payload)) return false;
  }
  return true;
}

}  // namespace qvn::test
