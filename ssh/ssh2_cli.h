#pragma once
// IKwSSH_v2_CLI: the SSH2 client engine over the packet layer: the
// incoming-message dispatcher and the waits for a specific reply. The key
// exchange and the connection layer plug in through the virtual hooks below
// (the forwarding engine derives from this class and overrides them).
//
// Routing by message number:
//   1 disconnect           -> OnDisconnectMessage
//   20 KEXINIT             -> RunKeyExchange, unless an exchange runs already
//                             (only the server starts re-keying)
//   53 USERAUTH_BANNER     -> event 551 with the banner text
//   80 GLOBAL_REQUEST      -> OnGlobalRequest (answers REQUEST_FAILURE)
//   90 CHANNEL_OPEN        -> OnChannelOpen (refuses with reason 3)
//   91-97, 99, 100         -> OnChannelMessage
//   98 CHANNEL_REQUEST     -> OnChannelRequest
//   anything else          -> ignored
// Messages of length 0 are not dispatched.

#include <cstdint>
#include <initializer_list>

#include "foundation/byte_string.h"
#include "ssh/ssh2_algorithm_prefs.h"
#include "ssh/ssh2_transport.h"

namespace qvn {

class IKwSSH_v2_CLI : public IKwSSH_v2_TransportLayer {
 public:
  IKwSSH_v2_CLI() = default;
  ~IKwSSH_v2_CLI() override = default;

  // Routes one message; false when the connection must end (a key exchange
  // failed, or the transport closed while handling it).
  bool DispatchMessage(const uint8_t* payload, int32_t length);

  // Sends the packet (when given) and reads until a message whose number is
  // in `replies` arrives; everything else goes to the dispatcher. The reply
  // is valid until the next read. False when sending or a read fails, or the
  // dispatcher ends the connection.
  bool SendAndWait(IKwSsh2PacketBuffer* packet, std::initializer_list<uint8_t> replies,
                   const uint8_t** reply, int32_t* replyLength);
  // The send-and-receive operation of the key exchange: no packet waits for
  // one of the replies; a packet with replies is SendAndWait; a packet alone
  // is only sent.
  bool ExchangeKexMessage(IKwSsh2PacketBuffer* packet, std::initializer_list<uint8_t> replies,
                          const uint8_t** reply, int32_t* replyLength);

  IKwSsh2AlgorithmPrefs* prefs = nullptr;
  // Disconnect texts from the gateway, reported after the run.
  IKwByteString collectedServerText;

 protected:
  // --- hooks that the key exchange and the connection layer fill ---
  // SSH_MSG_DISCONNECT from the gateway. The default closes the transport.
  virtual void OnDisconnectMessage(const uint8_t* payload, int32_t length);
  // A KEXINIT from the server while no exchange runs: runs one whole
  // exchange; false when it failed (the connection ends). The default has no
  // key exchange and fails.
  virtual bool RunKeyExchange(const uint8_t* payload, int32_t length);
  // SSH_MSG_GLOBAL_REQUEST: the default answers SSH_MSG_REQUEST_FAILURE.
  virtual void OnGlobalRequest(const uint8_t* payload, int32_t length);
  // SSH_MSG_CHANNEL_OPEN: the default refuses with
  // SSH_OPEN_UNKNOWN_CHANNEL_TYPE (3).
  virtual void OnChannelOpen(const uint8_t* payload, int32_t length);
  // Channel messages 91-97, 99 and 100. The default ignores them.
  virtual void OnChannelMessage(const uint8_t* payload, int32_t length);
  // SSH_MSG_CHANNEL_REQUEST. The default ignores it.
  virtual void OnChannelRequest(const uint8_t* payload, int32_t length);
  // The banner text, already cleaned; the default sends event 551.
  virtual void OnBanner(const char16_t* text);

 private:
  void HandleBanner(const uint8_t* payload, int32_t length);
};

}  // namespace qvn
