/*
 * Plays the server's half of an SSH2 connection for client tests: it swaps identification lines,
 * runs the server role of the key exchange and then answers messages until the client leaves or a
 * step fails. Each socket gets a record and a connection object whose steps run in order on the
 * serving thread, while a watchdog thread cuts the socket off at the deadline. Progress goes into
 * the record under the server's mutex, and those updates wake whoever waits for a condition on the
 * records. The host keys must be made beforehand and are shared between connections.
 */
#include "kex_test_server.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <thread>

#include "foundation/base64.h"
#include "peers/paramiko_launch.h"
#include "platform/poll_event.h"
#include "platform/socket_io.h"
#include "ssh/algorithms/ssh2_cipher.h"
#include "ssh/algorithms/ssh2_compression.h"
#include "ssh/algorithms/ssh2_host_key.h"
#include "ssh/algorithms/ssh2_mac.h"
#include "ssh/algorithms/ssh_name_list.h"
#include "ssh/codec/ascii_name.h"
#include "ssh/codec/ssh_reader.h"
#include "ssh/codec/ssh_writer.h"
#include "ssh/crypto/crypto_engine.h"
#include "ssh/transport/ssh2_message_numbers.h"
#include "ssh/kex/ssh2_kexinit.h"
#include "ssh/kex/ssh2_key_exchange.h"
#include "ssh/kex/ssh2_key_set.h"
#include "ssh/session/session_callback.h"
#include "ssh/transport/ssh2_transport.h"

namespace qvn::test {

namespace {

// The protocol leaves message numbers from 192 up to private use; Converse sends such messages
// back unchanged.
constexpr uint8_t kFirstLocalExtension = 192;
// The first two are disconnect reasons, the third is a channel-open failure code; the two sets are
// numbered separately.
constexpr uint32_t kByApplication = 11, kServiceNotAvailable = 7, kAdministrativelyProhibited = 1;

constexpr char kServerLine[] = "SSH-2.0-QvnKexTestServer_1.0";

// Each char becomes one UTF-16 unit, which is correct for ASCII text only.
std::u16string Wide(const std::string& s) { return std::u16string(s.begin(), s.end()); }

bool IsTransportNoise(uint8_t code) { return code == kMsgIgnore || code == kMsgDebug || code == kMsgUnimplemented; }

}  // namespace

// ------------------------------------------------------------ host keys

bool KexTestHostKeys::Make(std::string* error) {
  // Both types are made whichever one a connection will offer. The first failure ends the loop
  // with its reason in *error.
  for (const char* type : {"rsa", "dsa"}) {
    std::string path = dir_.file(type);
    if (!MakePemKey(type, path)) {
      *error = std::string("ssh-keygen could not make the ") + type + " host key";
      return false;
    }
    bool rsa = type[0] == 'r';
    IKwPrivateKeyFile& holder = rsa ? keys_.rsaPrivate : keys_.dsaPrivate;
    IKwPublicKeyFile& pub = rsa ? keys_.rsaPublic : keys_.dsaPublic;
    if (!LoadPrivateKeyFile(holder, nullptr, nullptr, nullptr, Wide(path).c_str()) ||
        !ReadPublicKeyFile(pub, Wide(path + ".pub").c_str())) {
      *error = std::string("the ") + type + " host key does not load";
      return false;
    }
  }
  return true;
}

std::string KexTestHostKeys::PublicLine(const std::string& keyType) const {
  std::string line = ReadWholeFile(PrivatePath(keyType) + ".pub");
  // Cuts the line after the key, dropping the comment: "ssh-rsa AAAA me" has its second space at
  // 12 and gives "ssh-rsa AAAA". Without a comment there is no second space, and min picks the
  // line end instead.
  size_t second = line.find(' ', line.find(' ') + 1);
  return line.substr(0, std::min(second, line.find('\n')));
}

std::vector<uint8_t> KexTestHostKeys::Blob(const std::string& keyType) const {
  // Any type other than "ssh-rsa" selects the DSA key, here and in PrivatePath.
  const IKwPublicKeyFile& pub = keyType == "ssh-rsa" ? keys_.rsaPublic : keys_.dsaPublic;
  return std::vector<uint8_t>(pub.blob.data, pub.blob.data + pub.blobLength);
}

std::string KexTestHostKeys::PrivatePath(const std::string& keyType) const {
  return dir_.file(keyType == "ssh-rsa" ? "rsa" : "dsa");
}

// ------------------------------------------------------------ one connection

class KexTestServerConnection {
 public:
  KexTestServerConnection(KexTestServer& server, std::shared_ptr<SharedSocket> socket,
                          std::shared_ptr<KexTestServerRecord> record)
      : server_(server), options_(server.options_), socket_(std::move(socket)), record_(std::move(record)) {
    // The transport reports through a plain function pointer, so the object passes itself along
    // and must stay at this address until the transport is closed.
    params_.callback = Callback;
    params_.callbackUserData = this;
  }

  void Run() {
    std::thread watchdog([this] {
      if (!done_.Wait(Deadline::AfterMs(options_.deadlineMs))) socket_->Shutdown();
    });
    // Each step runs only if the one before succeeded; a failed one has already put its reason
    // into the record.
    if (Identify() && FirstExchange()) Converse();
    // Without this the join would wait for the deadline. Closing comes after the join, when the
    // watchdog can no longer touch the socket.
    done_.Set();
    watchdog.join();
    transport_.Close();
    // Set last, so that whoever sees ended finds the rest of the record complete.
    Update([](KexTestServerRecord& r) { r.ended = true; });
  }

 private:
  // Applies the change under the server's mutex and notifies after releasing it, so that a woken
  // waiter can lock at once. The change itself must not call Update or Fail: the mutex is not
  // recursive.
  template <typename F>
  void Update(F change) {
    {
      std::lock_guard<std::mutex> lock(server_.mutex_);
      change(*record_);
    }
    server_.Changed();
  }

  bool Fail(const std::string& why) {
    Update([&](KexTestServerRecord& r) {
      // The first reason is kept, since later failures tend to be consequences of it. Returning
      // false lets callers write "return Fail(...)".
      if (r.failure.empty()) r.failure = why;
    });
    return false;
  }

  static int32_t Callback(int32_t code, intptr_t data, void* user) {
    auto* self = static_cast<KexTestServerConnection*>(user);
    if ((code == kEventError || code == kEventWarning) && data) {
      std::string text = reinterpret_cast<const char*>(data);
      self->Update([&](KexTestServerRecord& r) { r.transportErrors.push_back(text); });
    }
    return 0;
  }

  // Ours first, then the client's; lines before the client's that are not
  // identification lines are passed over.
  bool Identify() {
    std::string ours = std::string(kServerLine) + "\r\n";
    if (!SendAll(*socket_, ours.data(), ours.size(), Deadline::AfterMs(10000)).ok())
      return Fail("cannot send the identification line");
    Deadline deadline = Deadline::AfterMs(20000);
    // Lines that are skipped count towards the 20, and one deadline covers them all, so a
    // talkative client cannot hold the loop.
    for (int lines = 0; lines < 20; ++lines) {
      std::string line;
      for (;;) {
        char c = 0;
        // Read byte by byte so that nothing after the newline is consumed: what follows may
        // already be the client's first packet, which the transport has to read itself.
        if (!ReceiveExactly(*socket_, &c, 1, deadline).ok()) return Fail("no identification line from the client");
        if (c == '\n') break;
        if (line.size() >= 255) return Fail("identification line too long");
        line += c;
      }
      if (!line.empty() && line.back() == '\r') line.pop_back();
      if (line.rfind("SSH-", 0) != 0) continue;
      // Version 1.99 is how a peer says that it speaks 2.0 as well as the older protocol.
      if (line.rfind("SSH-2.0-", 0) != 0 && line.rfind("SSH-1.99-", 0) != 0)
        return Fail("the client speaks another protocol: " + line);
      params_.V_C.AssignCString(kServerLine);  // from the server's side, V_C is its own line
      params_.V_S.AssignCString(line.c_str());
      Update([&](KexTestServerRecord& r) { r.clientLine = line; });
      // Attached only now, with both lines in params_, because the exchange hash covers them.
      transport_.Attach(socket_, &params_);
      return true;
    }
    return Fail("no identification line from the client");
  }

  bool SendOwnKexInit(IKwSsh2KeySet& keySet) {
    uint8_t cookie[kKexInitCookieLength];
    if (GenerateRandomBytes(int32_t(sizeof(cookie)), cookie) != int32_t(sizeof(cookie))) return false;
    // Like V_C, I_C is this side's own message. The payload is built in the key set because the
    // exchange hash needs exactly the bytes that were sent.
    keySet.I_C.Empty();
    SshWriter w(keySet.I_C);
    w.PutByte(kMsgKexInit);
    w.PutBytes(cookie, sizeof(cookie));
    w.PutString(options_.kex);
    w.PutString(options_.hostKey);
    // Cipher, MAC and compression each appear twice on the wire, once per direction, and both
    // directions get the same name.
    for (const std::string* both : {&options_.cipher, &options_.mac, &options_.compression}) {
      w.PutString(*both);
      w.PutString(*both);
    }
    // Two empty language lists, then no guessed key exchange packet to follow, then the reserved
    // zero.
    w.PutString("");
    w.PutString("");
    w.PutBool(false);
    w.PutUint32(0);
    return transport_.SendPayload(keySet.I_C.Bytes(), size_t(keySet.I_C.length));
  }

  // The next message the key exchange may see: IGNORE, DEBUG and
  // UNIMPLEMENTED are passed over, anything other than the wanted ones ends
  // the connection.
  bool ReadKexMessage(std::initializer_list<uint8_t> wanted, const uint8_t** message, int32_t* length) {
    for (;;) {
      if (!transport_.ReadPacket(message, length)) return Fail(std::string("read failed during the key exchange: ") +
                                                               transport_.FailureText());
      // The length is tested first, as an empty payload has no message number to look at.
      if (*length <= 0 || IsTransportNoise((*message)[0])) continue;
      if (std::find(wanted.begin(), wanted.end(), (*message)[0]) != wanted.end()) {
        int code = (*message)[0];
        // Only accepted messages are recorded, which gives tests the sequence of the exchange
        // without the noise.
        Update([&](KexTestServerRecord& r) { r.kexMessages.push_back(code); });
        return true;
      }
      return Fail("unexpected message " + std::to_string((*message)[0]) + " during the key exchange");
    }
  }

  bool FirstExchange() {
    auto keySet = std::make_shared<IKwSsh2KeySet>();
    // Exchange finds the set again through pendingKeySet, so the I_C sent here and the client's
    // I_S end up in the same one.
    transport_.pendingKeySet = keySet;
    if (!SendOwnKexInit(*keySet)) return Fail("cannot send KEXINIT");
    const uint8_t* message = nullptr;
    int32_t length = 0;
    if (!ReadKexMessage({kMsgKexInit}, &message, &length)) return false;
    return Exchange(message, length, false);
  }

  // One whole exchange after the client's KEXINIT (ours is sent already
  // for the first one, in answer for a re-key).
  bool Exchange(const uint8_t* peerKexInit, int32_t length, bool answer) {
    transport_.BeginKeyExchange();
    // A re-key arrives with no pending set, so it starts with a fresh one; the first exchange
    // keeps the set that FirstExchange filled.
    if (!transport_.pendingKeySet) transport_.pendingKeySet = std::make_shared<IKwSsh2KeySet>();
    std::shared_ptr<IKwSsh2KeySet> keySet = transport_.pendingKeySet;
    keySet->I_S.Release();
    // Copied before anything more is read, because peerKexInit only points at the message that
    // ReadPacket handed out.
    keySet->I_S.AppendBytes(peerKexInit, length);
    if (answer && !SendOwnKexInit(*keySet)) return Fail("cannot send KEXINIT");

    IKwSsh2KexInitLists lists;
    if (!ParseKexInitLists(keySet->I_S.Bytes(), size_t(keySet->I_S.length), lists))
      return Fail("malformed KEXINIT from the client");
    // SSH picks the client's first name that the server also has. We offer one name per list, so
    // it is enough that the client lists it anywhere: "aes128-ctr,aes128-cbc" against our
    // "aes128-cbc" agrees on the latter.
    struct Offer {
      std::string_view clientList;
      const std::string& ours;
    } offers[] = {{lists.keyExchange, options_.kex},     {lists.hostKey, options_.hostKey},
                  {lists.cipherOut, options_.cipher},    {lists.cipherIn, options_.cipher},
                  {lists.macOut, options_.mac},          {lists.macIn, options_.mac},
                  {lists.compressionOut, options_.compression}, {lists.compressionIn, options_.compression}};
    for (const Offer& o : offers) {
      if (!IsNameInSshNameList(o.clientList, o.ours))
        return Fail("the client does not offer " + o.ours + " (it offers " + std::string(o.clientList) + ")");
    }
    keySet->hostKey = CreateHostKey(options_.hostKey.c_str());
    keySet->incoming.cipher = CreateCipher(options_.cipher);
    keySet->outgoing.cipher = CreateCipher(options_.cipher);
    keySet->incoming.mac = CreateMac(options_.mac);
    keySet->outgoing.mac = CreateMac(options_.mac);
    // With "none" no compression objects are made for either direction.
    if (!EqualsAsciiNoCase(options_.compression, "none")) {
      keySet->incoming.compression = CreateCompression(options_.compression, false);
      keySet->outgoing.compression = CreateCompression(options_.compression, true);
    }
    std::unique_ptr<IKwSSH_v2_KeyExchange> kex = CreateKeyExchange(options_.kex, KexRole::kServer);
    if (!kex || !keySet->hostKey) return Fail("no objects for the offered algorithms");

    // The channel through which the algorithm talks to the client: it sends the packet, if there
    // is one, and then waits for one of the replies. An empty reply list means send only; a call
    // with neither packet nor replies fails.
    IKwKexMessageExchange exchange = [this](IKwSsh2PacketBuffer* packet, std::initializer_list<uint8_t> replies,
                                            const uint8_t** reply, int32_t* replyLength) {
      *reply = nullptr;
      *replyLength = 0;
      if (packet && !transport_.SendPacket(*packet)) return false;
      if (replies.size() == 0) return packet != nullptr;
      return ReadKexMessage(replies, reply, replyLength);
    };
    bool ran;
    {
      // The host keys are shared by all connections. The lock covers the whole run, including the
      // waits for the client, so parallel exchanges take turns.
      std::lock_guard<std::mutex> lock(server_.keys_.mutex());
      ran = kex->Run(transport_, *keySet, &server_.keys_.keys(), exchange) == 1;
    }
    if (!ran) return Fail("the server role of " + options_.kex + " failed");
    // NEWKEYS is the last message under the old outgoing keys. The outgoing half of the set is
    // moved away here and must not be used afterwards.
    if (!transport_.SendNewKeys(std::move(keySet->outgoing))) return Fail("cannot send NEWKEYS");
    const uint8_t* message = nullptr;
    int32_t n = 0;
    if (!ReadKexMessage({kMsgNewKeys}, &message, &n)) return false;
    // Asked before the new keys are activated, while an empty id still tells the first exchange
    // apart. The session id stays the same through later exchanges, so it is recorded once.
    bool first = transport_.sessionId.IsEmpty();
    // Must wait for the client's NEWKEYS, which itself still arrives under the old keys.
    transport_.ActivateNewKeys();
    transport_.EndKeyExchange();
    // The id is a binary hash that may contain zero bytes, so it is copied by length.
    std::string sessionId(transport_.sessionId.GetString(), size_t(transport_.sessionId.length));
    Update([&](KexTestServerRecord& r) {
      ++r.exchanges;
      if (first) r.sessionId = sessionId;
    });
    return true;
  }

  bool Send(const IKwByteString& payload) { return transport_.SendPayload(payload.Bytes(), size_t(payload.length)); }

  bool SendDisconnect(uint32_t reason, const std::string& text) {
    IKwByteString p;
    SshWriter w(p);
    w.PutByte(kMsgDisconnect);
    w.PutUint32(reason);
    w.PutString(text);
    w.PutString("");
    // The result does not matter, as the connection ends either way.
    Send(p);
    return false;
  }

  void Converse() {
    // probing means that a request is still unanswered, probed that one was sent at all; together
    // they limit the probe to one per connection.
    bool probing = false, probed = false;
    for (;;) {
      const uint8_t* message = nullptr;
      int32_t length = 0;
      if (!transport_.ReadPacket(&message, &length)) return;  // the client went
      if (length <= 0) continue;
      SshReader r(message + 1, size_t(length - 1));
      IKwByteString reply;
      SshWriter w(reply);
      switch (message[0]) {
        case kMsgDisconnect:
          return;
        case kMsgIgnore:
        case kMsgDebug:
        case kMsgUnimplemented:
          break;
        case kMsgServiceRequest: {
          std::string service;
          r.ReadString(service);
          Update([&](KexTestServerRecord& rec) { rec.services.push_back(service); });
          if (service != "ssh-userauth") {
            SendDisconnect(kServiceNotAvailable, "service not available");
            Fail("service " + service + " asked for");
            return;
          }
          w.PutByte(kMsgServiceAccept);
          w.PutString(service);
          if (!Send(reply)) return;
          break;
        }
        case kMsgUserauthRequest: {
          std::string user, service, method;
          r.ReadString(user);
          r.ReadString(service);
          r.ReadString(method);
          Update([&](KexTestServerRecord& rec) { rec.authMethods.push_back(method); });
          // Only "none" can succeed, and only if the options allow it. Every other method is
          // refused, "publickey" included, although the reply names it as the one to try next.
          if (method == "none" && options_.acceptNoneAuth) {
            w.PutByte(kMsgUserauthSuccess);
          } else {
            w.PutByte(kMsgUserauthFailure);
            w.PutString("publickey");
            w.PutBool(false);
          }
          if (!Send(reply)) return;
          break;
        }
        case kMsgKexInit:
          Update([](KexTestServerRecord& rec) { ++rec.clientRekeys; });
          // The first exchange was run before this loop, so a KEXINIT here was started by the
          // client and ours still has to be sent in answer.
          if (!Exchange(message, length, true)) return;
          if (probed) break;
          // Both directions under the new keys: a request the client must
          // read and answer.
          probed = true;
          // The request asks for a reply, so the client has to answer even if it does not know the
          // name. Success and failure both count, since either proves that it could read the
          // request and that we can read it.
          w.PutByte(kMsgGlobalRequest);
          w.PutString("keys-checked@qvn.test");
          w.PutBool(true);
          if (!Send(reply)) return;
          probing = true;
          break;
        case kMsgRequestSuccess:
        case kMsgRequestFailure:
          // An answer with no probe outstanding is ignored.
          if (!probing) break;
          probing = false;
          Update([](KexTestServerRecord& rec) { rec.probeAnswered = true; });
          if (options_.disconnectAfterProbe) {
            SendDisconnect(kByApplication, "keys checked");
            return;
          }
          break;
        case kMsgGlobalRequest: {
          std::string name;
          bool wantReply = false;
          r.ReadString(name);
          r.ReadBool(wantReply);
          // We know no global requests, so the answer is a failure, but only if the client asked
          // for one; an unasked reply would upset its matching of answers to requests.
          if (wantReply) {
            w.PutByte(kMsgRequestFailure);
            if (!Send(reply)) return;
          }
          break;
        }
        case kMsgChannelOpen: {
          std::string type;
          uint32_t sender = 0;
          r.ReadString(type);
          r.ReadUint32(sender);
          w.PutByte(kMsgChannelOpenFailure);
          // The client's own channel number goes back to it, so that it can tell which open was
          // refused.
          w.PutUint32(sender);
          w.PutUint32(kAdministrativelyProhibited);
          w.PutString("no channels here");
          w.PutString("");
          if (!Send(reply)) return;
          break;
        }
        default:
          if (message[0] >= kFirstLocalExtension) {
            if (!transport_.SendPayload(message, size_t(length))) return;
            Update([](KexTestServerRecord& rec) { ++rec.echoed; });
          } else {
            w.PutByte(kMsgUnimplemented);
            // The message names the rejected packet by sequence number. The counter already stands
            // one past it: after packet 7 it is 8, so 7 is sent.
            w.PutUint32(transport_.IncomingSequence() - 1);
            if (!Send(reply)) return;
          }
          break;
      }
    }
  }

  KexTestServer& server_;
  const KexTestServerOptions& options_;
  std::shared_ptr<SharedSocket> socket_;
  std::shared_ptr<KexTestServerRecord> record_;
  IKwConnectionParams params_;
  IKwSSH_v2_TransportLayer transport_;
  PollEvent done_;
};

// ------------------------------------------------------------ the server

KexTestServer::KexTestServer(KexTestHostKeys& keys, KexTestServerOptions options)
    : keys_(keys), options_(std::move(options)) {}

// The listener's callback uses this object, so it goes first, while the mutex and the records
// still exist.
KexTestServer::~KexTestServer() { listener_.reset(); }

void KexTestServer::Listen() {
  listener_ = std::make_unique<LoopbackServer>([this](std::shared_ptr<SharedSocket> s) { Serve(std::move(s)); });
}

KexTestServerRecord KexTestServer::Serve(std::shared_ptr<SharedSocket> socket) {
  auto record = std::make_shared<KexTestServerRecord>();
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // Listed before the connection runs, so that WaitFor and Records can follow it while it is
    // under way.
    records_.push_back(record);
  }
  KexTestServerConnection(*this, std::move(socket), record).Run();
  std::lock_guard<std::mutex> lock(mutex_);
  return *record;
}

std::vector<KexTestServerRecord> KexTestServer::Records() const {
  std::lock_guard<std::mutex> lock(mutex_);
  std::vector<KexTestServerRecord> out;
  // Copies, so that callers can examine them without the lock while connections go on changing the
  // originals.
  for (const auto& r : records_) out.push_back(*r);
  return out;
}

void KexTestServer::Changed() { changed_.notify_all(); }

bool KexTestServer::WaitFor(const std::function<bool(const KexTestServerRecord&)>& done, int timeoutMs) {
  std::unique_lock<std::mutex> lock(mutex_);
  // True as soon as any one record satisfies done, at once if one already does, and false after
  // the timeout. done runs with the mutex held and must not call Records or Describe, which lock
  // it again.
  return changed_.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] {
    return std::any_of(records_.begin(), records_.end(), [&](const auto& r) { return done(*r); });
  });
}

std::string KexTestServer::Describe() const {
  std::string text;
  for (const KexTestServerRecord& r : Records()) {
    text += "[client \"" + r.clientLine + "\", " + std::to_string(r.exchanges) + " exchanges, " +
            std::to_string(r.clientRekeys) + " started by the client";
    if (!r.failure.empty()) text += ", failure: " + r.failure;
    for (const std::string& e : r.transportErrors) text += ", error event: " + e;
    text += r.ended ? ", ended]" : "]";
  }
  return text.empty() ? "no connection" : text;
}

}  // namespace qvn::test
