#pragma once
// IKwSSH_v2_KeyExchange: one key-exchange method, created by name for one
// exchange, run once and destroyed. Run computes the shared secret and the
// exchange hash, has the pending host-key object check the server's
// signature, fixes the session identifier (first exchange) and keys the
// pending cipher and MAC objects; NEWKEYS and the switch are the driver's.
//
// Messages go through the engine's packet exchange: given a packet (or
// none) and the wanted reply numbers, it sends the packet and reads until
// one of them arrives, handing everything else to the dispatcher.
//
// The same objects can answer an exchange as the server, with the server's
// own host keys (server_diffie_hellman.h). The program never asks for that:
// CreateKeyExchange makes client objects unless told otherwise, and the
// engine's sessions always tell it nothing.

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <string_view>

#include "ssh/codec/ssh2_packet_buffer.h"

namespace qvn {

class IKwSSH_v2_TransportLayer;
struct IKwSsh2KeySet;
struct IKwSsh2ServerHostKeys;

enum class KexRole { kClient, kServer };

// True when the wanted reply arrived (or, without replies, the packet went
// out); *reply is valid until the next read.
using IKwKexMessageExchange = std::function<bool(IKwSsh2PacketBuffer* packet, std::initializer_list<uint8_t> replies,
                                                 const uint8_t** reply, int32_t* replyLength)>;

class IKwSSH_v2_KeyExchange {
 public:
  explicit IKwSSH_v2_KeyExchange(KexRole role) : role(role) {}
  virtual ~IKwSSH_v2_KeyExchange() = default;
  IKwSSH_v2_KeyExchange(const IKwSSH_v2_KeyExchange&) = delete;
  IKwSSH_v2_KeyExchange& operator=(const IKwSSH_v2_KeyExchange&) = delete;

  // 1 on success, 0 on failure. serverHostKeys are the server role's own
  // keys (a server without them fails); the client passes none.
  virtual int Run(IKwSSH_v2_TransportLayer& transport, IKwSsh2KeySet& keySet, IKwSsh2ServerHostKeys* serverHostKeys,
                  const IKwKexMessageExchange& exchange) {
    (void)transport, (void)keySet, (void)serverHostKeys, (void)exchange;
    return 0;
  }
  virtual const char* GetName() const = 0;

  KexRole role;
};

// The SHA-1 Diffie-Hellman family.
class IKwSSH_v2_KeyExchange_diffie_hellman_sha1 : public IKwSSH_v2_KeyExchange {
 public:
  using IKwSSH_v2_KeyExchange::IKwSSH_v2_KeyExchange;
};

class IKwSSH_v2_KeyExchange_diffie_hellman_group1_sha1 final : public IKwSSH_v2_KeyExchange_diffie_hellman_sha1 {
 public:
  using IKwSSH_v2_KeyExchange_diffie_hellman_sha1::IKwSSH_v2_KeyExchange_diffie_hellman_sha1;
  int Run(IKwSSH_v2_TransportLayer& transport, IKwSsh2KeySet& keySet, IKwSsh2ServerHostKeys* serverHostKeys,
          const IKwKexMessageExchange& exchange) override;
  const char* GetName() const override { return "diffie-hellman-group1-sha1"; }
};

class IKwSSH_v2_KeyExchange_diffie_hellman_group14_sha1 final : public IKwSSH_v2_KeyExchange_diffie_hellman_sha1 {
 public:
  using IKwSSH_v2_KeyExchange_diffie_hellman_sha1::IKwSSH_v2_KeyExchange_diffie_hellman_sha1;
  int Run(IKwSSH_v2_TransportLayer& transport, IKwSsh2KeySet& keySet, IKwSsh2ServerHostKeys* serverHostKeys,
          const IKwKexMessageExchange& exchange) override;
  const char* GetName() const override { return "diffie-hellman-group14-sha1"; }
};

class IKwSSH_v2_KeyExchange_diffie_hellman_group_exchange_sha1 final
    : public IKwSSH_v2_KeyExchange_diffie_hellman_sha1 {
 public:
  using IKwSSH_v2_KeyExchange_diffie_hellman_sha1::IKwSSH_v2_KeyExchange_diffie_hellman_sha1;
  int Run(IKwSSH_v2_TransportLayer& transport, IKwSsh2KeySet& keySet, IKwSsh2ServerHostKeys* serverHostKeys,
          const IKwKexMessageExchange& exchange) override;
  const char* GetName() const override { return "diffie-hellman-group-exchange-sha1"; }
};

// An object for one of the three wire names (ASCII case ignored) in the
// given role; null for any other name.
std::unique_ptr<IKwSSH_v2_KeyExchange> CreateKeyExchange(std::string_view name, KexRole role = KexRole::kClient);

}  // namespace qvn
