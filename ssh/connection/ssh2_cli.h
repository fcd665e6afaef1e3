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

#include <atomic>
#include <cstdint>
#include <initializer_list>
#include <string_view>

#include "foundation/byte_string.h"
#include "platform/poll_event.h"
#include "ssh/algorithms/ssh2_algorithm_prefs.h"
#include "ssh/connection/ssh2_channel.h"
#include "ssh/transport/ssh2_transport.h"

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
  // SendAndWait for a payload built in a byte record: it is copied into a
  // packet buffer that is wiped afterwards (it may hold a password).
  bool SendPayloadAndWait(const IKwByteString& payload, std::initializer_list<uint8_t> replies,
                          const uint8_t** reply, int32_t* replyLength);
  // The send-and-receive operation of the key exchange: no packet waits for
  // one of the replies; a packet with replies is SendAndWait; a packet alone
  // is only sent.
  bool ExchangeKexMessage(IKwSsh2PacketBuffer* packet, std::initializer_list<uint8_t> replies,
                          const uint8_t** reply, int32_t* replyLength);

  // The first key exchange of a connection: reads (and drops) packets until
  // the server's KEXINIT, so ours never goes first, sends ours and runs the
  // exchange. True when the first keys are active.
  bool RunInitialKeyExchange();
  // Keeps I_S, chooses the key exchange, negotiates the rest and runs the
  // key-exchange object once. The payload is the server's whole KEXINIT.
  bool ProcessPeerKexInit(const uint8_t* payload, int32_t length);

  IKwSsh2AlgorithmPrefs* prefs = nullptr;
  // Disconnect texts from the gateway, reported after the run.
  IKwByteString collectedServerText;

  // --- connection layer (RFC 4254): channels, handshake, main loop ---
  // Key exchange, host-key check and user authentication, in that order;
  // success sets kSsh2Authenticated.
  bool PerformHandshake();
  // Reads and dispatches until the connection ends. Without authentication
  // it only sends SSH_MSG_DISCONNECT.
  void RunMainLoop();
  // Ends the connection once (any thread): every channel is marked closed
  // and its thread woken, event (code, text) when both are given,
  // SSH_MSG_DISCONNECT, transport closed.
  virtual void Disconnect(const char* text, int32_t code);
  // Set once the connection is being ended (any thread): waits that are not
  // on the gateway socket (name look-ups, connects to a destination) watch
  // it, so Stop ends them.
  const PollEvent& StopEvent() const { return stopEvent_; }

  IKwSsh2ChannelList channels;

  // CHANNEL_OPEN "direct-tcpip" toward host:port, and of the gateway's preset
  // type toward one of its preset ports. The answer arrives later and wakes
  // the channel.
  bool OpenDirectTcpip(IKwSsh2Channel& channel, const char* host, uint32_t port, const char* originatorAddress,
                       uint32_t originatorPort);
  bool OpenPresetDirectTcpip(IKwSsh2Channel& channel, uint32_t port, const char* originatorAddress,
                             uint32_t originatorPort);
  // Only for a channel waiting for confirmation and one of the two types
  // above; sends the open without waiting.
  bool OpenChannel(IKwSsh2Channel& channel, std::string_view type, const IKwByteString& typeData);

  // The most data bytes one CHANNEL_DATA may carry now (the remote window,
  // the remote maximum packet, one relay read); 0 while the window is shut.
  static uint32_t ChannelDataLimit(const IKwSsh2Channel& channel);
  // In-place sending: room for n data bytes in the channel's packet buffer,
  // then the packet of the first `used` of them (used <= n and within
  // ChannelDataLimit).
  static uint8_t* PrepareChannelData(IKwSsh2Channel& channel, uint32_t n);
  bool SendPreparedChannelData(IKwSsh2Channel& channel, uint32_t used);
  // All n bytes, waiting for key exchanges and the remote window; false when
  // the channel or the connection closed first.
  bool SendChannelData(IKwSsh2Channel& channel, const uint8_t* data, size_t n);
  // Once per channel each.
  bool SendChannelEof(IKwSsh2Channel& channel);
  bool SendChannelClose(IKwSsh2Channel& channel);
  bool SendWindowAdjust(IKwSsh2Channel& channel, uint32_t bytes);
  bool SendChannelOpenConfirmation(IKwSsh2Channel& channel);
  bool SendChannelOpenFailure(uint32_t recipient, uint32_t reason);
  // Gives delivered bytes back to the gateway when enough have gathered.
  void ReplenishWindow(IKwSsh2Channel& channel);
  // Wakes every channel's thread (after a key exchange, at Stop).
  void WakeAllChannels();

 protected:
  // --- hooks that the key exchange and the connection layer fill ---
  // SSH_MSG_DISCONNECT from the gateway: its text is collected, then
  // Disconnect.
  virtual void OnDisconnectMessage(const uint8_t* payload, int32_t length);
  // A KEXINIT from the server: runs one whole exchange (true at once when
  // one runs already). Our outgoing keys switch when we send NEWKEYS, the
  // incoming ones when the server's NEWKEYS arrives; meanwhile only
  // transport and key-exchange messages go out. False when it failed: the
  // transport is then closed and the connection ends.
  virtual bool RunKeyExchange(const uint8_t* payload, int32_t length);
  // SSH_MSG_GLOBAL_REQUEST: the default answers SSH_MSG_REQUEST_FAILURE.
  virtual void OnGlobalRequest(const uint8_t* payload, int32_t length);
  // SSH_MSG_CHANNEL_OPEN: the default refuses with
  // SSH_OPEN_UNKNOWN_CHANNEL_TYPE (3).
  virtual void OnChannelOpen(const uint8_t* payload, int32_t length);
  // Channel messages 91-97, 99 and 100.
  virtual void OnChannelMessage(const uint8_t* payload, int32_t length);
  // SSH_MSG_CHANNEL_REQUEST: "exit-status" is taken, others wanting a reply
  // get SSH_MSG_CHANNEL_FAILURE.
  virtual void OnChannelRequest(const uint8_t* payload, int32_t length);
  // The banner text, already cleaned; the default sends event 551.
  virtual void OnBanner(const char16_t* text);
  // The gateway confirmed a channel we opened (its numbers and window are
  // stored): called on the session thread while the channel still counts
  // as waiting, so its own thread has not begun to relay. The default does
  // nothing.
  virtual void OnChannelConfirmed(IKwSsh2Channel& channel) { (void)channel; }

  // --- the handshake's steps after the identification lines ---
  // The first key exchange.
  virtual bool HandshakeKeyExchange();
  // The server's host key against the known hosts.
  virtual bool HandshakeHostKeyCheck();
  // The "ssh-userauth" service and the user's authentication.
  virtual bool HandshakeAuthentication();

  // Sets the stop event (Disconnect does; an override that does more first
  // calls this at once).
  void SignalStop() { stopEvent_.Set(); }

 private:
  void HandleBanner(const uint8_t* payload, int32_t length);
  // `deliver` false: the bytes use the window but go nowhere.
  void HandleChannelData(IKwSsh2Channel& channel, const uint8_t* data, uint32_t declared, uint32_t present,
                         bool deliver);

  std::atomic<bool> disconnected_{false};
  PollEvent stopEvent_;
};

}  // namespace qvn
