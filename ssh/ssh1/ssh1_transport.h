#pragma once
// IKwSSH_v1: the SSH protocol 1.5 client engine: binary packets with their
// CRC-32, the bulk cipher and compression, the session-key exchange with
// the host-key check, user authentication, the dispatcher of incoming
// messages and the end of the connection. The forwarding engine derives
// from it (ssh1_port_forward.h).
//
// Sending (any thread): WritePacket takes the send lock and holds it from
// compression to the last byte sent, so packets never interleave and the
// CBC chain, the deflate stream and the wire stay in the same order. A
// packet that was compressed or enciphered and then not sent whole leaves
// both out of step with the server, so any failed send closes the engine.
//
// Receiving (session thread only): ReadPacket bounds the length word
// (5 to 262144) before anything is allocated, runs the insertion-attack
// detector over the cipher text before deciphering, checks the CRC and
// inflates the payload whole (or not at all). Any read failure closes the
// engine: nothing is ever read again from a stream that lost its place.
//
// Closing: Disconnect acts once (any thread); it sends DISCONNECT, marks
// the engine closed and shuts the socket down, which wakes every thread
// blocked on it. A sender blocked on a gateway that no longer reads holds
// the send lock; Disconnect waits for it only briefly, then breaks its send.

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "foundation/byte_string.h"
#include "platform/socket.h"
#include "ssh/algorithms/ssh2_compression.h"
#include "ssh/codec/receive_buffer.h"
#include "ssh/codec/ssh2_packet_buffer.h"
#include "ssh/crypto/openssl_handles.h"
#include "ssh/crypto/padding_pool.h"
#include "ssh/session/connection_params.h"
#include "ssh/session/keep_alive_link.h"
#include "ssh/session/ssh1_prefs.h"
#include "ssh/ssh1/ssh1_cipher.h"
#include "ssh/ssh1/ssh1_insertion_detector.h"
#include "ssh/ssh1/ssh1_packet_buffer.h"

namespace qvn {

struct Ssh1PublicKeyMessage;

// Flag bits.
inline constexpr uint16_t kSsh1ListenersStarted = 0x0002;
inline constexpr uint16_t kSsh1MainLoop = 0x0004;
inline constexpr uint16_t kSsh1Closed = 0x1000;

inline constexpr char kSsh1CorruptedCheckBytes[] = "Corrupted check bytes on input.";

// Why the last read failed (tests and the log tell the causes apart).
enum class Ssh1ReadFault {
  kNone,
  kClosed,      // the connection ended or the engine was closed
  kBadLength,   // the length word was out of bounds
  kNoMemory,
  kInsertion,   // the insertion-attack pattern
  kDecrypt,
  kBadCrc,
  kInflate,     // corrupt compressed data, or more than the bound
};

class IKwSSH_v1 : public IKwKeepAliveLink {
 public:
  IKwSSH_v1();
  ~IKwSSH_v1() override;
  IKwSSH_v1(const IKwSSH_v1&) = delete;
  IKwSSH_v1& operator=(const IKwSSH_v1&) = delete;

  // Binds the engine to the gateway connection after the identification
  // lines; prefs and params stay the caller's.
  void Attach(std::shared_ptr<SharedSocket> socket, IKwSsh1Prefs* prefs, IKwConnectionParams* params);

  // --- sending (any thread) ---
  // The packet whose payload (message number first) was written; false,
  // nothing sent, when the engine is closed or the payload empty; false and
  // the engine closed when building or sending failed.
  bool WritePacket(IKwSsh1PacketBuffer& packet);
  // The same when `stillWanted` (asked under the send lock) says so: a
  // message decided on one thread never goes out after one that another
  // thread sent to forbid it (a channel's data after its CLOSE).
  bool WritePacketIf(IKwSsh1PacketBuffer& packet, const std::function<bool()>& stillWanted);
  // A message of a number and data, built in the engine's scratch packet.
  bool SendMessage(uint8_t number, const void* data = nullptr, size_t n = 0);
  bool SendMessageIf(uint8_t number, const void* data, size_t n, const std::function<bool()>& stillWanted);
  // IGNORE with an empty string (the keep-alive packet).
  bool SendIgnore();

  // --- receiving (session thread) ---
  // The next payload (message number first), valid until the next read;
  // false when the engine is closed or the packet was refused.
  bool ReadPacket(const uint8_t** payload, int32_t* length);
  // Exactly count bytes (buffered ones first); fewer, and the engine
  // closed, when the connection ends.
  int32_t ReceiveExactly(int32_t count, uint8_t* buffer);
  // Reads until the wanted message: IGNORE, DEBUG and empty payloads are
  // passed over; any other message is dispatched and ends the wait with
  // false (this is how SMSG_FAILURE answers a request).
  bool WaitForMessage(int32_t* length, const uint8_t** payload, uint8_t number);
  // One message of the main loop or of a wait.
  void DispatchMessage(int32_t length, const uint8_t* payload);
  // Reads and dispatches until the engine closes.
  void RunMainLoop();

  // --- the handshake (session thread) ---
  // Session key, user authentication, then compression.
  bool PerformHandshake();
  bool ExchangeSessionKey();
  // The server's host key against "known_hosts" in the ssh folder.
  bool VerifyHostKey(const RSA* key);
  // Names the user and tries the methods of the order (ssh1_userauth.cpp);
  // releases the host key at its end.
  bool AuthenticateUser();
  // CMSG_USER; true when the server needs no authentication.
  bool SendUserName();
  // The profile password once, then the Login Agent's, then the user's.
  bool AuthenticatePassword();
  // The RSA keys of the key folder (or the one the settings name), in turn.
  bool AuthenticatePublicKey();
  // One key: its public part from the private key file, the challenge, the
  // private part from the Login Agent or the file, the response.
  bool TryKeyFile(const std::string& path);
  // CMSG_REQUEST_PTY first when asked, then CMSG_EXEC_SHELL.
  bool StartShell(bool withPty);

  // The switches of the packet layer (the session key's and compression's
  // last steps): from the next packet on, both directions are enciphered
  // with the keyed cipher, or compressed at the level (1 to 9; false when
  // the streams cannot be made).
  void UseCipher(std::unique_ptr<IKwSSH_v1_Cipher> cipher);
  bool StartCompression(int level);

  // Ends the connection once: DISCONNECT {text}, closed, socket shut down;
  // then the text as event `code` when both are given (552 an error line).
  virtual void Disconnect(const char* text, int32_t code);
  bool IsClosed() const;

  // The session callback of the connection parameters; 0 without one.
  int32_t Notify(int32_t code, intptr_t data) const;

  // --- state ---
  uint16_t Flags() const { return flags_.load(std::memory_order_acquire); }
  void SetFlags(uint16_t bits) { flags_.fetch_or(bits, std::memory_order_acq_rel); }
  IKwConnectionParams* ConnectionParams() const { return params_; }
  IKwSsh1Prefs* Prefs() const { return prefs_; }
  const std::shared_ptr<SharedSocket>& Socket() const { return socket_; }
  // The cipher in use ("des", "3des", "blowfish"), null before the session
  // key; any thread.
  const char* CipherName() const { return cipherName_.load(); }
  bool CompressionActive() const { return compressionActive_.load(); }
  Ssh1ReadFault LastReadFault() const { return readFault_; }
  const uint8_t (&SessionId() const)[16] { return sessionId_; }

  // The keep-alive's view.
  bool KeepAliveLinkClosed() const override { return IsClosed(); }
  bool SendKeepAlivePacket() override { return SendIgnore(); }

  // Disconnect reasons from the server, joined by CR LF; logged after the run.
  IKwByteString collectedServerText;
  // The server's host key, kept until user authentication ends.
  RsaPtr hostKey;

 protected:
  // Channel messages (21-25, 27, 29, 31 of more than 4 bytes); the base
  // handles none.
  virtual bool OnChannelMessage(const uint8_t* payload, int32_t length);
  // SMSG_FAILURE outside a wait: what it refuses (channels not yet
  // confirmed); the base has none.
  virtual void OnFailureMessage();
  // Marks the engine closed and shuts the socket down.
  void Close();
  // A refused packet: the reason as a DISCONNECT and an error line.
  bool ReadFault(Ssh1ReadFault fault, const char* text);

 private:
  bool WriteLocked(IKwSsh1PacketBuffer& packet);
  bool SendMessageLocked(uint8_t number, const void* data, size_t n, const std::function<bool()>* stillWanted);
  bool Fill(size_t need);
  bool RequestCompression();
  bool SendSessionKey(const Ssh1PublicKeyMessage& message, const RSA* hostRsa, const RSA* serverRsa);
  bool AskAboutSmallKeys(int hostBits, int serverBits);

  std::shared_ptr<SharedSocket> socket_;
  // The same socket for other threads (Stop, IsClosed) while Attach may
  // still be setting it; never changes once set.
  std::atomic<SharedSocket*> attached_{nullptr};
  IKwSsh1Prefs* prefs_ = nullptr;
  IKwConnectionParams* params_ = nullptr;
  std::atomic<uint16_t> flags_{0};
  std::atomic<bool> disconnected_{false};

  // Outgoing state, under sendLock_.
  std::mutex sendLock_;
  std::unique_ptr<IKwSSH_v1_Cipher> cipher_;
  std::unique_ptr<IKwSSH_v2_Compression> deflate_;
  IKwSsh2PacketBuffer compressed_;
  IKwSsh1PacketBuffer work_;     // a compressed packet laid out for sending
  IKwSsh1PacketBuffer scratch_;  // SendMessage payloads
  IKwPaddingPool padding_;

  // Incoming state, session thread only.
  std::unique_ptr<IKwSSH_v2_Compression> inflate_;
  Ssh1InsertionDetector detector_;
  IKwReceiveBuffer rx_{64 * 1024, 64 * 1024};
  Ssh1ReadFault readFault_ = Ssh1ReadFault::kNone;

  std::atomic<const char*> cipherName_{nullptr};
  std::atomic<bool> compressionActive_{false};
  uint8_t sessionId_[16] = {};
  uint8_t sessionKey_[32] = {};
};

}  // namespace qvn
