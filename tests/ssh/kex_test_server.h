#pragma once
// A small SSH2 server for the key-exchange tests, built from the engine's
// packet layer and the server role of its key exchange. It offers exactly
// one name in each KEXINIT list (the options below), so the algorithms are
// settled without a negotiation of its own, answers the exchange with its
// RSA or DSA host key, and after NEWKEYS goes on far enough for a client to
// prove both directions' keys:
//
//   - SERVICE_REQUEST "ssh-userauth" is accepted;
//   - USERAUTH_REQUEST fails with "publickey" (or "none" succeeds, see
//     acceptNoneAuth);
//   - a KEXINIT from the client starts a re-key, answered like the first
//     exchange; after the first one the server sends a GLOBAL_REQUEST
//     with want-reply, and the client's answer is recorded;
//   - messages of the local-extension range (192-255) are echoed back
//     unchanged, so a client of our own can check data after the switch;
//   - a GLOBAL_REQUEST wanting a reply gets REQUEST_FAILURE, a CHANNEL_OPEN
//     OPEN_FAILURE, IGNORE and DEBUG are passed over.
//
// Every connection has a deadline after which its socket is shut down, so
// no read of a test blocks for good.

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "peers/loopback_server.h"
#include "platform/socket.h"
#include "ssh/kex/server_host_keys.h"
#include "support/temp_dir.h"

namespace qvn::test {

// An RSA (2048 bits) and a DSA key made with ssh-keygen in a folder of
// their own, loaded as the server's host keys.
class KexTestHostKeys {
 public:
  // False (with the reason) when a key cannot be made or loaded.
  bool Make(std::string* error);

  IKwSsh2ServerHostKeys& keys() { return keys_; }
  // Signing goes through the key objects' digest state: one exchange at a
  // time.
  std::mutex& mutex() { return mutex_; }
  // "ssh-rsa AAAA..." / "ssh-dss AAAA..." as the ".pub" file holds it
  // (without the comment), for known-hosts files.
  std::string PublicLine(const std::string& keyType) const;
  // The host-key blob of that type.
  std::vector<uint8_t> Blob(const std::string& keyType) const;
  // The private key file (traditional PEM).
  std::string PrivatePath(const std::string& keyType) const;

 private:
  TempDir dir_;
  IKwSsh2ServerHostKeys keys_;
  std::mutex mutex_;
};

struct KexTestServerOptions {
  std::string kex = "diffie-hellman-group14-sha1";
  std::string hostKey = "ssh-rsa";
  std::string cipher = "aes128-ctr";
  std::string mac = "hmac-sha1";
  std::string compression = "none";
  // USERAUTH "none" succeeds; OpenSSH's client starts a re-key only once
  // authenticated.
  bool acceptNoneAuth = false;
  // Once the client has answered the request after its re-key: DISCONNECT
  // (by application, "keys checked") and the end of the connection, so
  // a client that re-keys by itself over and over stops cleanly.
  bool disconnectAfterProbe = false;
  int64_t deadlineMs = 60000;
};

// What one connection saw.
struct KexTestServerRecord {
  std::string clientLine;        // the client's identification line
  int exchanges = 0;             // key exchanges completed (NEWKEYS both ways)
  int clientRekeys = 0;          // of which the client started
  std::vector<int> kexMessages;  // the codes of the client's key-exchange messages, in order
  std::vector<std::string> services;
  std::vector<std::string> authMethods;
  int echoed = 0;                // local-extension messages sent back
  bool probeAnswered = false;    // the client answered our request after its re-key
  std::string sessionId;         // the first exchange's hash
  std::string failure;           // why the server ended the connection; empty when the client did
  std::vector<std::string> transportErrors;
  bool ended = false;
};

class KexTestServer {
 public:
  KexTestServer(KexTestHostKeys& keys, KexTestServerOptions options);
  ~KexTestServer();
  KexTestServer(const KexTestServer&) = delete;
  KexTestServer& operator=(const KexTestServer&) = delete;

  // Listens on 127.0.0.1; each accepted connection is served on its own
  // thread.
  void Listen();
  int port() const { return listener_ ? listener_->port() : 0; }

  // Serves one connection on an already connected socket (a socket pair)
  // on the calling thread, until the client ends it, a fault, or the
  // deadline. The record is also kept with the others.
  KexTestServerRecord Serve(std::shared_ptr<SharedSocket> socket);

  // Copies of the records of every connection so far, finished or not.
  std::vector<KexTestServerRecord> Records() const;
  // True once some connection's record satisfies the predicate; false when
  // the time-out passed first.
  bool WaitFor(const std::function<bool(const KexTestServerRecord&)>& done, int timeoutMs);
  // Every record, for failure messages.
  std::string Describe() const;

 private:
  friend class KexTestServerConnection;
  void Changed();

  KexTestHostKeys& keys_;
  KexTestServerOptions options_;
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<std::shared_ptr<KexTestServerRecord>> records_;
  std::unique_ptr<LoopbackServer> listener_;  // last: its threads use the members above
};

}  // namespace qvn::test
