#pragma once
// IKwSSH_v2_TransportLayer: SSH2 binary packets (RFC 4253, section 6) over the
// gateway socket once the identification lines have been exchanged.
//
// Sending (any thread): the payload is written into an IKwSsh2PacketBuffer
// (the sender's own, or the transport's scratch buffer for the small
// senders); SendPacket takes the send lock, builds the packet in place
// (compression into the work buffer, padding, MAC, encryption) and sends it
// with one send call that loops over short writes, then leaves the lock. So
// sequence numbers, MACs and cipher state follow the order on the wire.
//
// Receiving (session thread only): ReadPacket reads exactly the packet the
// length fields announce; socket reads are buffered, and bytes past the
// current packet stay undeciphered in the buffer, so keys changing between
// two packets never lose or garble a byte.
//
// Keys switch per direction: the outgoing keys when we send NEWKEYS
// (SendNewKeys), the incoming keys when the server's NEWKEYS has been read
// (ActivateIncomingKeys). From BeginKeyExchange until our NEWKEYS is sent,
// only transport and key-exchange messages (1-4, 7-49) go out; any other
// packet is kept, in order, and sent right after our NEWKEYS under the new
// keys. The kept packet is already counted as sent for its sender.
//
// Any malformed packet (length, padding, MAC, compressed data), a failed
// compression, or a failed send closes the transport for good: FailureText()
// says why, and protocol faults are reported once as an error event.

#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "foundation/byte_string.h"
#include "platform/deadline.h"
#include "platform/socket.h"
#include "platform/sync_event.h"
#include "ssh/session/connection_params.h"
#include "ssh/session/keep_alive_link.h"
#include "ssh/algorithms/ssh2_cipher.h"
#include "ssh/algorithms/ssh2_compression.h"
#include "ssh/algorithms/ssh2_mac.h"
#include "ssh/codec/receive_buffer.h"
#include "ssh/codec/ssh2_packet_buffer.h"
#include "ssh/crypto/padding_pool.h"

namespace qvn {

class IKwSSH_v2_HostKey;
struct IKwSsh2AlgorithmPrefs;
struct IKwSsh2KexInitLists;
struct IKwSsh2KeySet;
struct IKwSsh2Channel;

// Flag bits of the transport.
inline constexpr uint16_t kSsh2MainLoop = 0x0004;       // the session reached its main loop
inline constexpr uint16_t kSsh2KexRunning = 0x0010;     // a key exchange runs
inline constexpr uint16_t kSsh2KeysActive = 0x0020;     // the first exchange switched both directions
inline constexpr uint16_t kSsh2Authenticated = 0x0200;  // user authentication succeeded
inline constexpr uint16_t kSsh2Closed = 0x1000;         // no further packets are read or sent

// Largest packet_length accepted before keys are active, and largest
// packet_length - 1 once they are.
inline constexpr uint32_t kMaxPlainPacketLength = 0x80000;
inline constexpr uint32_t kMaxKeyedPacketBody = 0xA0000;

// The algorithm objects of one direction; a null object means "none".
struct IKwSsh2DirectionKeys {
  std::unique_ptr<IKwSSH_v2_Cipher> cipher;
  std::unique_ptr<IKwSSH_v2_MAC> mac;
  std::unique_ptr<IKwSSH_v2_Compression> compression;
};

// What the session information shows of one direction: the algorithm
// names, and the provider of the cryptographic engine that does the work
// ("AES: name", "SHA1: name"; empty when the built-in library does). Kept
// apart from the algorithm objects, which a re-key replaces and frees on
// the session thread while the user interface may be reading.
struct IKwSsh2DirectionNames {
  std::string cipher = "none";
  std::string mac = "none";
  std::string compression = "none";
  std::u16string cipherEngine;
  std::u16string macEngine;
};

class IKwSSH_v2_TransportLayer : public IKwKeepAliveLink {
 public:
  IKwSSH_v2_TransportLayer();
  ~IKwSSH_v2_TransportLayer() override;
  IKwSSH_v2_TransportLayer(const IKwSSH_v2_TransportLayer&) = delete;
  IKwSSH_v2_TransportLayer& operator=(const IKwSSH_v2_TransportLayer&) = delete;

  // Binds the transport to the gateway connection after the identification
  // exchange. params gives V_C, V_S and the callback; leftover holds bytes
  // already read past the server's identification line (none when it was
  // read byte by byte).
  void Attach(std::shared_ptr<SharedSocket> socket, IKwConnectionParams* params,
              const uint8_t* leftover = nullptr, size_t leftoverLength = 0);

  // --- sending (any thread) ---
  // Builds and sends the packet whose payload (payloadLength bytes at
  // buffer.payload()) is written. False when the packet could not be built
  // or sent; nothing was sent then and the transport is closed.
  bool SendPacket(IKwSsh2PacketBuffer& buffer);
  // The same for a payload held elsewhere (copied into the scratch buffer
  // under the send lock).
  bool SendPayload(const uint8_t* payload, size_t length);
  // Both, when `stillWanted` (asked under the send lock) says so; false,
  // nothing sent, when it does not. So a message decided on one thread
  // never goes out after one that another thread sent to forbid it (a
  // channel's data after that channel's CLOSE).
  bool SendPacketIf(IKwSsh2PacketBuffer& buffer, const std::function<bool()>& stillWanted);
  bool SendPayloadIf(const uint8_t* payload, size_t length, const std::function<bool()>& stillWanted);
  // The packet layout in the buffer, in place: returns the total bytes to
  // send (packet and MAC) with *packet at its start, or -1. The caller holds
  // the send lock (see SendLock).
  int32_t BuildPacket(IKwSsh2PacketBuffer& buffer, uint8_t** packet);
  std::mutex& SendLock() { return sendLock_; }
  // Session thread, before its main loop: see ReplyPoller.
  void SetWorkWhilePolling(std::function<void()> work) { replyPoller_.SetWorkWhilePolling(std::move(work)); }

  // SSH_MSG_IGNORE with an empty string.
  bool SendIgnore();
  // The keep-alive's view: IsClosed and SendIgnore of this layer.
  bool KeepAliveLinkClosed() const override { return IsClosed(); }
  bool SendKeepAlivePacket() override { return SendIgnore(); }
  // SSH_MSG_DISCONNECT, reason 11 (by application), empty texts. Any
  // thread; waits at most 1000 ms for the send lock and the send, and
  // shuts the connection down when the message could not go out by then.
  bool SendDisconnect();
  // SSH_MSG_CHANNEL_FAILURE for the peer's channel number.
  bool SendChannelFailure(uint32_t recipient);

  // --- receiving (session thread) ---
  // The next packet's payload (valid until the next read); false when the
  // transport is closed or the packet is malformed.
  bool ReadPacket(const uint8_t** payload, int32_t* length);
  // Exactly n bytes from the connection (buffered bytes first); returns the
  // bytes received, fewer when the connection ended.
  int32_t ReceiveExactly(int32_t n, uint8_t* buffer);

  // --- key exchange ---
  // Builds our KEXINIT from the preferences, keeps it as I_C in the pending
  // key set (made when absent) and sends it. False when it cannot be sent.
  bool SendKexInit(const IKwSsh2AlgorithmPrefs& prefs);
  // Fills the pending key set from the server's lists with the host-key,
  // cipher, MAC and compression objects of the client's first choices, and
  // sends our KEXINIT when this exchange has none yet. False when a group
  // has no common algorithm or its object cannot be made.
  bool NegotiateAlgorithms(const IKwSsh2KexInitLists& lists, const IKwSsh2AlgorithmPrefs& prefs);
  // After the server's NEWKEYS: the incoming keys, the host key and (first
  // exchange) the session identifier of the pending key set take effect and
  // the set is freed. Nothing happens without a pending set.
  void ActivateNewKeys();
  // From now until SendNewKeys only transport and key-exchange messages go
  // out; channel-data senders see kSsh2KexRunning and wait.
  void BeginKeyExchange();
  // Sends SSH_MSG_NEWKEYS under the current keys, switches the outgoing
  // direction to the new objects (keyed already) and sends what was kept.
  bool SendNewKeys(IKwSsh2DirectionKeys outgoing);
  // After the server's NEWKEYS: switches the incoming direction.
  void ActivateIncomingKeys(IKwSsh2DirectionKeys incoming);
  // End of an exchange, successful or not: clears kSsh2KexRunning and
  // releases waiting senders.
  void EndKeyExchange();
  // Blocks a channel-data sender while a key exchange runs; returns early
  // (false) when `alsoWake` is set first or the transport closes.
  bool WaitForKeyExchange(Event* alsoWake);

  // --- state ---
  uint16_t Flags() const { return flags_.load(std::memory_order_acquire); }
  void SetFlags(uint16_t bits) { flags_.fetch_or(bits, std::memory_order_acq_rel); }
  void ClearFlags(uint16_t bits) { flags_.fetch_and(static_cast<uint16_t>(~bits), std::memory_order_acq_rel); }
  bool IsClosed() const;
  // Marks the transport closed and wakes every thread blocked on its socket.
  void Close();
  // Close, then drops both directions' keys, the session identifier and the
  // sequence numbers.
  void Reset();
  // Why the transport closed (empty while open).
  const char* FailureText() const { return failure_.GetString(); }

  uint32_t OutgoingSequence() const { return outSequence_; }
  uint32_t IncomingSequence() const { return inSequence_; }
  const IKwSsh2DirectionKeys& Outgoing() const { return out_; }
  const IKwSsh2DirectionKeys& Incoming() const { return in_; }
  // Copies of the names in use (any thread), updated as each direction's
  // keys switch.
  IKwSsh2DirectionNames OutgoingNames() const;
  IKwSsh2DirectionNames IncomingNames() const;
  const std::shared_ptr<SharedSocket>& Socket() const { return socket_; }
  IKwConnectionParams* ConnectionParams() const { return params_; }

  // Shared with the key exchange and the connection layer, which fill them.
  std::shared_ptr<IKwSSH_v2_HostKey> hostKey;
  IKwByteString sessionId;  // the exchange hash of the first key exchange
  const IKwByteString* V_C = nullptr;
  const IKwByteString* V_S = nullptr;
  std::shared_ptr<IKwSsh2KeySet> pendingKeySet;
  IKwSsh2Channel* channelList = nullptr;  // owned by the connection layer
  uint32_t nextChannelId = 1;
  std::atomic<int32_t> sweepFlag{0};

 protected:
  // Closes the transport with a reason; protocol faults are also reported as
  // an error event (once, by ReportFailure when no lock is held).
  void Fail(const char* text, bool report);
  void ReportFailure();

 private:
  bool SendPacketLocked(IKwSsh2PacketBuffer& buffer, const std::function<bool()>* stillWanted);
  bool SendPayloadLocked(const uint8_t* payload, size_t length, const std::function<bool()>* stillWanted);
  bool SendNewKeysLocked(IKwSsh2DirectionKeys outgoing);
  bool ReadPacketUnreported(const uint8_t** payload, int32_t* length);
  bool SendDisconnectLocked(const uint8_t* payload, size_t length);
  bool SendBuilt(IKwSsh2PacketBuffer& buffer, Deadline deadline = Deadline::Never());
  bool Fill(size_t need);
  void NoteRequestSent(uint8_t message);
  void AcknowledgeAtOnce();
  bool Deliver(const uint8_t* data, size_t n);

  std::shared_ptr<SharedSocket> socket_;
  IKwConnectionParams* params_ = nullptr;
  std::atomic<uint16_t> flags_{0};

  // Outgoing state, under sendLock_.
  std::mutex sendLock_;
  IKwSsh2DirectionKeys out_;
  uint32_t outSequence_ = 0;
  IKwSsh2PacketBuffer work_;     // compressed copy of an outgoing packet
  IKwSsh2PacketBuffer scratch_;  // payloads of SendPayload
  bool holding_ = false;         // a key exchange runs and our NEWKEYS is not out yet
  std::deque<IKwByteString> kept_;
  IKwPaddingPool padding_;

  // Incoming state, session thread only.
  IKwSsh2DirectionKeys in_;
  uint32_t inSequence_ = 0;
  // Room for the largest usual packets and what follows them; a larger
  // packet grows it.
  IKwReceiveBuffer rx_{256 * 1024, 64 * 1024};
  // Keeps the session thread polling for a moment after an open or an end
  // of stream went out: the gateway answers those at once.
  ReplyPoller replyPoller_;

  void PublishNames(IKwSsh2DirectionNames& slot, IKwSsh2DirectionNames names);

  mutable std::mutex namesLock_;
  IKwSsh2DirectionNames outNames_;
  IKwSsh2DirectionNames inNames_;

  Event kexDone_{Event::Reset::kManual, true};
  std::mutex failureLock_;
  IKwByteString failure_;
  std::atomic<bool> reportPending_{false};
};

}  // namespace qvn
