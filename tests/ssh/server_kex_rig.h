#pragma once
// The server role of the key exchange without a network: a transport that
// is never attached (it only carries the two identification lines), a
// pending key set with both KEXINIT payloads and the algorithm objects of
// both directions, and an exchange that hands the server the client's
// messages from a queue and keeps what the server sends.

#include <deque>
#include <string>
#include <vector>

#include <openssl/bn.h>

#include "foundation/byte_string.h"
#include "ssh/kex/server_host_keys.h"
#include "ssh/kex/ssh2_key_exchange.h"
#include "ssh/kex/ssh2_key_set.h"
#include "ssh/transport/ssh2_transport.h"

namespace qvn::test {

inline constexpr char kRigClientLine[] = "SSH-2.0-OpenSSH_9.2p1 Debian-2+deb12u10";
inline constexpr char kRigServerLine[] = "SSH-2.0-QvnKexTestServer_1.0";

struct ServerKexRig {
  // The negotiated host-key type and the objects of both directions.
  explicit ServerKexRig(const std::string& hostKeyType, const std::string& cipher = "aes256-cbc",
                        const std::string& mac = "hmac-sha1");

  // A server-role object of that method, run once against the queue.
  bool Run(const std::string& kex, IKwSsh2ServerHostKeys* keys);

  IKwByteString serverLine, clientLine;
  IKwSSH_v2_TransportLayer transport;
  IKwSsh2KeySet keySet;  // I_C: the server's KEXINIT, I_S: the client's
  std::deque<std::string> fromClient;
  std::vector<std::string> toClient;
  // Messages the server waited for that were not the wanted ones.
  std::vector<int> passedOver;
  IKwKexMessageExchange exchange;

 private:
  std::string current;  // the message handed out last
};

// The fixed KEXINIT payloads of the rig.
std::string RigClientKexInit();
std::string RigServerKexInit();

// An SSH mpint by OpenSSL's own encoder (BN_bn2mpi writes the same layout).
std::string MpintOf(const BIGNUM* n);
// uint32 length and the bytes.
std::string SshStringOf(const std::string& bytes);
std::string Uint32Of(uint32_t v);

}  // namespace qvn::test
