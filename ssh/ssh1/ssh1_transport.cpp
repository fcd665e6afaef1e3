/*
 * Builds and sends SSH1 packets for several threads and reads them back on one. An outgoing
 * message passes through WritePacket or SendMessage into WriteLocked, which compresses, pads,
 * checksums and enciphers it under sendLock_. Incoming bytes collect in rx_ until ReadPacket can
 * undo those steps in reverse order; the payload then goes to a waiting caller or to
 * DispatchMessage. Attach has to come first, since an engine without a socket counts as closed.
 * Both directions test the closed flag and the socket's shutdown, so setting either one stops
 * them.
 */
#include "ssh/ssh1/ssh1_transport.h"

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <thread>

#include "platform/secure_wipe.h"
#include "platform/socket_io.h"
#include "ssh/codec/ssh_reader.h"
#include "ssh/codec/ssh_writer.h"
#include "ssh/crypto/crypto_engine.h"
#include "ssh/session/session_callback.h"
#include "ssh/ssh1/ssh1_crc32.h"
#include "ssh/ssh1/ssh1_messages.h"

namespace qvn {

namespace {

// How long Disconnect lets a blocked sender finish its packet before it
// shuts the gateway socket down under it.
constexpr int kSendLockWaitMs = 1000;

}  // namespace

IKwSSH_v1::IKwSSH_v1() = default;

IKwSSH_v1::~IKwSSH_v1() {
  // A plain memset on an object about to die may be optimized away, so the key is cleared with
  // SecureWipe.
  SecureWipe(sessionKey_, sizeof(sessionKey_));
}

void IKwSSH_v1::Attach(std::shared_ptr<SharedSocket> socket, IKwSsh1Prefs* prefs, IKwConnectionParams* params) {
  socket_ = std::move(socket);
  prefs_ = prefs;
  params_ = params;
  if (socket_) {
    // Every packet goes out whole; Nagle's algorithm would only hold small
    // ones (an open, a close) until the gateway's delayed ACK.
    const int one = 1;
    ::setsockopt(socket_->fd(), IPPROTO_TCP, TCP_NODELAY, &one, sizeof(one));
    // The pointer is published before the flag is read, while Close sets the flag before it loads
    // the pointer. With either order reversed, a Close running at the same moment could leave the
    // socket open.
    attached_.store(socket_.get());
    // A Disconnect that came first shuts it down at once.
    if (Flags() & kSsh1Closed) socket_->Shutdown();
  }
}

bool IKwSSH_v1::IsClosed() const {
  const SharedSocket* s = attached_.load();
  return !s || s->IsShutDown() || (Flags() & kSsh1Closed) != 0;
}

void IKwSSH_v1::Close() {
  SetFlags(kSsh1Closed);
  if (SharedSocket* s = attached_.load()) s->Shutdown();
}

int32_t IKwSSH_v1::Notify(int32_t code, intptr_t data) const { return params_ ? params_->Notify(code, data) : 0; }

// ---------------------------------------------------------------- sending

bool IKwSSH_v1::WriteLocked(IKwSsh1PacketBuffer& packet) {
  // The caller holds sendLock_. The packet is laid out in place: length word and padding go into
  // the headroom before the payload, the CRC directly behind it. Without compression the
  // enciphering overwrites the caller's own buffer, so the same packet cannot be handed in twice.
  IKwSsh1PacketBuffer* p = &packet;
  if (deflate_) {
    if (deflate_->Compress(compressed_, packet.payload(), size_t(packet.payloadLength)) != CompressionStatus::kOk)
      return false;
    uint8_t* into = work_.Allocate(compressed_.payloadLength);
    if (!into) return false;
    std::memcpy(into, compressed_.payload(), size_t(compressed_.payloadLength));
    p = &work_;
  }
  const int32_t n = p->payloadLength;
  // Padding is 1 to 8 bytes and brings padding, payload and CRC to a multiple of the 8-byte cipher
  // block. A 1-byte payload gets 8 - 5 = 3 (3 + 1 + 4 = 8); a 4-byte payload gets a full 8 (8 + 4
  // + 4 = 16).
  const int32_t padding = 8 - (n + 4) % 8;
  uint8_t* pad = p->bytes + IKwSsh1PacketBuffer::kHeadroom - padding;
  uint8_t* start = pad - 4;
  if (cipher_) {
    if (!padding_.Take(pad, padding)) return false;
  } else {
    std::memset(pad, 0, size_t(padding));
  }
  // The length word counts payload and CRC but not the padding, which the receiver works out from
  // it. It stays in clear, because the receiver needs it to know how much to read before
  // deciphering. The CRC covers the padding and the payload as compressed, and has to be stored
  // before Encrypt, which covers it too.
  StoreUint32(start, uint32_t(n + 4));
  const size_t body = size_t(padding + n);
  StoreUint32(pad + body, ComputeSsh1Crc32(pad, body));
  if (cipher_ && !cipher_->Encrypt(pad, body + 4)) return false;
  return SendAll(*socket_, start, 4 + body + 4).ok();
}

bool IKwSSH_v1::WritePacket(IKwSsh1PacketBuffer& packet) {
  std::lock_guard<std::mutex> lock(sendLock_);
  if (IsClosed() || !packet.bytes || packet.payloadLength < 1) return false;
  if (WriteLocked(packet)) return true;
  // Close is used here because Disconnect would try to take sendLock_, which this thread already
  // holds.
  Close();
  return false;
}

bool IKwSSH_v1::WritePacketIf(IKwSsh1PacketBuffer& packet, const std::function<bool()>& stillWanted) {
  std::lock_guard<std::mutex> lock(sendLock_);
  // The predicate runs with sendLock_ held and the mutex is not recursive, so it must not send
  // through this engine itself.
  if (IsClosed() || !packet.bytes || packet.payloadLength < 1 || !stillWanted()) return false;
  if (WriteLocked(packet)) return true;
  Close();
  return false;
}

bool IKwSSH_v1::SendMessageLocked(uint8_t number, const void* data, size_t n,
                                  const std::function<bool()>* stillWanted) {
  // This method takes sendLock_ itself. An oversized message is turned down before any state
  // changes and leaves the engine open, whereas a failed allocation further down closes it.
  if (n >= kSsh1MaxPacketLength) return false;
  std::lock_guard<std::mutex> lock(sendLock_);
  if (IsClosed() || (stillWanted && !(*stillWanted)())) return false;
  uint8_t* p = scratch_.Allocate(int32_t(n + 1));
  bool ok = p != nullptr;
  if (ok) {
    p[0] = number;
    if (n) std::memcpy(p + 1, data, n);
    ok = WriteLocked(scratch_);
  }
  if (!ok) Close();
  return ok;
}

bool IKwSSH_v1::SendMessage(uint8_t number, const void* data, size_t n) {
  return SendMessageLocked(number, data, n, nullptr);
}

bool IKwSSH_v1::SendMessageIf(uint8_t number, const void* data, size_t n, const std::function<bool()>& stillWanted) {
  return SendMessageLocked(number, data, n, &stillWanted);
}

bool IKwSSH_v1::SendIgnore() {
  const uint8_t empty[4] = {};
  return SendMessage(kSsh1MsgIgnore, empty, sizeof(empty));
}

// -------------------------------------------------------------- receiving

// Makes `need` bytes available at rx_.Data().
bool IKwSSH_v1::Fill(size_t need) {
  if (rx_.Available() >= need) return true;
  if (!rx_.Reserve(need)) return ReadFault(Ssh1ReadFault::kNoMemory, "Out of memory reading a packet.");
  while (rx_.Available() < need) {
    if (IsClosed()) return ReadFault(Ssh1ReadFault::kClosed, nullptr);
    IoResult got = rx_.Receive(*socket_);
    // A receive of 0 bytes is the peer's orderly end of the stream; without this test the loop
    // would spin on it.
    if (!got.ok() || got.bytes == 0) return ReadFault(Ssh1ReadFault::kClosed, nullptr);
  }
  return true;
}

int32_t IKwSSH_v1::ReceiveExactly(int32_t count, uint8_t* buffer) {
  // Delivers raw stream bytes, neither deciphered nor checked. Buffered bytes are older than those
  // still in the socket, so they go first; the rest is read straight into the caller's buffer with
  // no deadline.
  if (count <= 0 || !buffer) return 0;
  const size_t take = rx_.Take(buffer, size_t(count));
  if (take == size_t(count)) return count;
  if (IsClosed()) {
    ReadFault(Ssh1ReadFault::kClosed, nullptr);
    return int32_t(take);
  }
  IoResult got = qvn::ReceiveExactly(*socket_, buffer + take, size_t(count) - take, Deadline::Never());
  if (!got.ok()) ReadFault(Ssh1ReadFault::kClosed, nullptr);
  return int32_t(take + got.bytes);
}

bool IKwSSH_v1::ReadFault(Ssh1ReadFault fault, const char* text) {
  // The first cause is kept: after a bad length, a further ReadPacket reports kClosed, yet
  // LastReadFault still says kBadLength.
  if (readFault_ == Ssh1ReadFault::kNone) readFault_ = fault;
  if (text) Disconnect(text, kEventError);
  Close();
  return false;
}

bool IKwSSH_v1::ReadPacket(const uint8_t** payload, int32_t* length) {
  *payload = nullptr;
  *length = 0;
  if (IsClosed()) return ReadFault(Ssh1ReadFault::kClosed, nullptr);
  if (!Fill(4)) return false;
  const uint32_t packetLength = LoadUint32(rx_.Data());
  // The lower bound leaves one payload byte beside the 4 of the CRC, so packetLength - 4 below
  // cannot wrap. The upper bound caps what a peer's length word can make Fill reserve.
  if (packetLength < kSsh1MinPacketLength || packetLength > kSsh1MaxPacketLength) {
    char text[96];
    std::snprintf(text, sizeof(text), "Received a packet with a bad length (%u bytes).", packetLength);
    return ReadFault(Ssh1ReadFault::kBadLength, text);
  }
  // Mirrors the sender's rule: a length of 5 means 3 bytes of padding and a body of 8, a length of
  // 16 means 8 and 24.
  const size_t padding = 8 - packetLength % 8;
  const size_t body = packetLength + padding;
  if (!Fill(4 + body)) return false;
  uint8_t* data = rx_.Data() + 4;
  if (cipher_) {
    // Spliced cipher blocks are refused before they reach the decipherer.
    if (detector_.Detect(data, body)) return ReadFault(Ssh1ReadFault::kInsertion, kSsh1CorruptedCheckBytes);
    if (!cipher_->Decrypt(data, body)) return ReadFault(Ssh1ReadFault::kDecrypt, "Decrypting a received packet failed.");
  }
  // Checked before inflating, because the sum was made over the compressed payload. The server
  // gets the same text as for the detector's refusal; only the fault code tells the two apart.
  if (ComputeSsh1Crc32(data, body - 4) != LoadUint32(data + body - 4))
    return ReadFault(Ssh1ReadFault::kBadCrc, kSsh1CorruptedCheckBytes);
  rx_.Consume(4 + body);

  const uint8_t* out = data + padding;
  size_t n = packetLength - 4;
  if (inflate_) {
    CompressionStatus status = inflate_->Decompress(out, n);
    if (status != CompressionStatus::kOk) {
      char text[128];
      std::snprintf(text, sizeof(text), "Decompressing a received packet failed: %s.", CompressionStatusText(status));
      return ReadFault(Ssh1ReadFault::kInflate, text);
    }
  }
  *payload = out;
  *length = int32_t(n);
  return true;
}

bool IKwSSH_v1::WaitForMessage(int32_t* length, const uint8_t** payload, uint8_t number) {
  while (!IsClosed()) {
    const uint8_t* p = nullptr;
    int32_t n = 0;
    if (!ReadPacket(&p, &n)) return false;
    // The length bounds guarantee a byte before inflating, so an empty payload can only come out
    // of the decompressor.
    if (n == 0) continue;
    if (p[0] == number) {
      *payload = p;
      *length = n;
      return true;
    }
    if (p[0] == kSsh1MsgIgnore || p[0] == kSsh1MsgDebug) continue;
    DispatchMessage(n, p);
    return false;
  }
  return false;
}

void IKwSSH_v1::DispatchMessage(int32_t length, const uint8_t* payload) {
  if (length < 1 || !payload) return;
  switch (payload[0]) {
    case kSsh1MsgDisconnect: {
      // Setting the flag is enough to end the read loops, and it keeps a later Disconnect from
      // answering with a DISCONNECT of its own.
      SetFlags(kSsh1Closed);
      SshReader r(payload + 1, size_t(length) - 1);
      const uint8_t* text = nullptr;
      uint32_t n = 0;
      if (r.ReadString(text, n) && n >= 1) {
        if (!collectedServerText.IsEmpty()) collectedServerText.Append("\r\n");
        collectedServerText.AppendBytes(reinterpret_cast<const char*>(text), int32_t(n));
      }
      break;
    }
    case kSsh1SmsgFailure:
      OnFailureMessage();
      break;
    case kSsh1SmsgExitStatus:
      // The confirmation goes out before the engine counts as closed.
      SendMessage(kSsh1CmsgExitConfirmation);
      SetFlags(kSsh1Closed);
      break;
    case kSsh1MsgChannelOpenConfirmation:
    case kSsh1MsgChannelOpenFailure:
    case kSsh1MsgChannelData:
    case kSsh1MsgChannelClose:
    case kSsh1MsgChannelCloseConfirmation:
    case kSsh1SmsgX11Open:
    case kSsh1MsgPortOpen:
    case kSsh1SmsgAgentOpen:
      // The message number and one 32-bit field already take 5 bytes, so handlers can read that
      // field without a length check.
      if (length > 4) OnChannelMessage(payload, length);
      break;
    default:
      // Terminal output (17, 18) has nobody to go to in a forwarding
      // session; everything else is not ours to answer.
      break;
  }
}

bool IKwSSH_v1::OnChannelMessage(const uint8_t*, int32_t) { return false; }

void IKwSSH_v1::OnFailureMessage() {}

void IKwSSH_v1::RunMainLoop() {
  SetFlags(kSsh1MainLoop);
  while (!IsClosed()) {
    const uint8_t* p = nullptr;
    int32_t n = 0;
    if (!ReadPacket(&p, &n)) break;
    if (n > 0) DispatchMessage(n, p);
  }
}

// ------------------------------------------------------------------ end

void IKwSSH_v1::Disconnect(const char* text, int32_t code) {
  if (disconnected_.exchange(true)) return;
  if (attached_.load()) {
    // A sender blocked on a gateway that no longer reads holds the send
    // lock; give it a moment, then break its send so this cannot hang.
    std::unique_lock<std::mutex> lock(sendLock_, std::defer_lock);
    // At most 100 tries, 10 ms apart. If the lock is never won, the DISCONNECT message is skipped
    // and the Close below makes the blocked send fail.
    for (int waited = 0; waited < kSendLockWaitMs && !lock.try_lock(); waited += 10)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    if (lock.owns_lock()) {
      if (!IsClosed()) {
        const size_t n = text ? std::strlen(text) : 0;
        uint8_t* p = scratch_.Allocate(int32_t(5 + n));
        if (p) {
          p[0] = kSsh1MsgDisconnect;
          StoreUint32(p + 1, uint32_t(n));
          if (n) std::memcpy(p + 5, text, n);
          WriteLocked(scratch_);
        }
      }
      // Set while the lock is still held, so a sender waiting for it finds the engine closed and
      // no packet follows the DISCONNECT.
      SetFlags(kSsh1Closed);
      lock.unlock();
    }
  }
  Close();
  if (code > 0 && text && *text) Notify(code, reinterpret_cast<intptr_t>(text));
}

}  // namespace qvn
