#include "ssh/transport/ssh2_transport.h"

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <thread>

#include "platform/secure_wipe.h"
#include "platform/socket_io.h"
#include "ssh/crypto/crypto_engine.h"
#include "ssh/session/session_callback.h"
#include "ssh/codec/ssh_writer.h"
#include "ssh/transport/ssh2_message_numbers.h"

namespace qvn {

namespace {

constexpr uint32_t kDisconnectByApplication = 11;
// The longest our DISCONNECT waits for the send lock and the gateway.
constexpr int64_t kDisconnectSendMs = 1000;
constexpr int kSendLockPollMs = 5;

// Messages that may go out while a key exchange runs (RFC 4253, 7.1):
// transport messages other than the service request and accept, and the
// key-exchange messages.
bool AllowedDuringKeyExchange(uint8_t message) {
  return (message >= 1 && message <= 49) && message != kMsgServiceRequest &&
         message != kMsgServiceAccept;
}

}  // namespace

IKwSSH_v2_TransportLayer::IKwSSH_v2_TransportLayer() = default;

IKwSSH_v2_TransportLayer::~IKwSSH_v2_TransportLayer() {
  Reset();
}

void IKwSSH_v2_TransportLayer::Attach(std::shared_ptr<SharedSocket> socket, IKwConnectionParams* params,
                                      const uint8_t* leftover, size_t leftoverLength) {
  socket_ = std::move(socket);
  params_ = params;
  // Every packet goes out whole in one send(), so Nagle's algorithm can only
  // hold a small packet (a channel open, an EOF, a window adjustment) until
  // the gateway's delayed ACK: tens of milliseconds per short connection.
  if (socket_) {
    int one = 1;
    ::setsockopt(socket_->fd(), IPPROTO_TCP, TCP_NODELAY, &one, sizeof(one));
  }
  if (params) {
    V_C = &params->V_C;
    V_S = &params->V_S;
  }
  rx_.Clear();
  // Bytes read past the identification line are the first packet's: losing
  // them would leave the stream out of step.
  if (leftover && leftoverLength && !rx_.Append(leftover, leftoverLength))
    Fail("Out of memory reading a packet.", true);
}

bool IKwSSH_v2_TransportLayer::IsClosed() const {
  return !socket_ || (Flags() & kSsh2Closed) != 0 || socket_->IsShutDown();
}

void IKwSSH_v2_TransportLayer::Close() {
  SetFlags(kSsh2Closed);
  if (socket_) socket_->Shutdown();
  kexDone_.Set();
}

namespace {

IKwSsh2DirectionNames NamesOf(const IKwSsh2DirectionKeys& keys) {
  IKwSsh2DirectionNames names;
  if (keys.cipher && keys.cipher->GetName()) names.cipher = keys.cipher->GetName();
  if (keys.mac && keys.mac->GetName()) names.mac = keys.mac->GetName();
  if (keys.compression && keys.compression->GetName()) names.compression = keys.compression->GetName();
  IKwWideString text;
  if (DescribeCipherEngine(keys.cipher.get(), text)) names.cipherEngine = text.GetString();
  if (DescribeMacEngine(keys.mac.get(), text)) names.macEngine = text.GetString();
  return names;
}

}  // namespace

IKwSsh2DirectionNames IKwSSH_v2_TransportLayer::OutgoingNames() const {
  std::lock_guard<std::mutex> lock(namesLock_);
  return outNames_;
}

IKwSsh2DirectionNames IKwSSH_v2_TransportLayer::IncomingNames() const {
  std::lock_guard<std::mutex> lock(namesLock_);
  return inNames_;
}

void IKwSSH_v2_TransportLayer::PublishNames(IKwSsh2DirectionNames& slot, IKwSsh2DirectionNames names) {
  std::lock_guard<std::mutex> lock(namesLock_);
  slot = std::move(names);
}

void IKwSSH_v2_TransportLayer::Reset() {
  Close();
  {
    std::lock_guard<std::mutex> lock(sendLock_);
    out_ = IKwSsh2DirectionKeys();
    outSequence_ = 0;
    holding_ = false;
    kept_.clear();
    padding_.Clear();
  }
  in_ = IKwSsh2DirectionKeys();
  inSequence_ = 0;
  PublishNames(outNames_, IKwSsh2DirectionNames());
  PublishNames(inNames_, IKwSsh2DirectionNames());
  pendingKeySet.reset();
  hostKey.reset();
  sessionId.Release();
  ClearFlags(static_cast<uint16_t>(~kSsh2Closed));
}

void IKwSSH_v2_TransportLayer::Fail(const char* text, bool report) {
  {
    std::lock_guard<std::mutex> lock(failureLock_);
    if (failure_.IsEmpty() && text) {
      failure_.AssignCString(text);
      if (report) reportPending_.store(true);
    }
  }
  Close();
}

// The error event is sent only once no lock is held: the event waits for the
// user interface, whose thread may itself be waiting for the send lock.
void IKwSSH_v2_TransportLayer::ReportFailure() {
  if (!reportPending_.exchange(false) || !params_) return;
  params_->Notify(kEventError, reinterpret_cast<intptr_t>(failure_.GetString()));
}

// ---------------------------------------------------------------- sending

int32_t IKwSSH_v2_TransportLayer::BuildPacket(IKwSsh2PacketBuffer& buffer, uint8_t** packet) {
  if (!buffer.bytes || buffer.payloadLength < 0 || buffer.length != IKwSsh2PacketBuffer::kHeader + buffer.payloadLength)
    return -1;
  IKwSsh2PacketBuffer* p = &buffer;
  int block = 8;
  int32_t macLength = 0;
  if (out_.compression) {
    CompressionStatus status = out_.compression->Compress(work_, buffer.payload(), size_t(buffer.payloadLength));
    if (status != CompressionStatus::kOk) {
      char text[160];
      std::snprintf(text, sizeof(text), "Compressing an outgoing packet failed: %s.", CompressionStatusText(status));
      Fail(text, true);
      return -1;
    }
    p = &work_;
  }
  if (out_.cipher && out_.cipher->BlockSize() > block) block = out_.cipher->BlockSize();
  if (out_.mac) macLength = out_.mac->macLength;

  int32_t padding = block - (p->payloadLength + 5) % block;
  if (padding < 4) padding += block;
  uint8_t* pad = p->AppendPadding(padding);
  if (!pad || !padding_.Take(pad, padding)) {
    Fail(pad ? "No random bytes for the packet padding." : "Out of memory building a packet.", true);
    return -1;
  }
  int32_t total = 0;
  uint8_t* start = p->Finish(&total, macLength);
  if (!start) {
    Fail("Out of memory building a packet.", true);
    return -1;
  }
  if (out_.mac && !out_.mac->Compute(start + p->length, outSequence_, start, size_t(p->length))) {
    Fail("Computing the MAC of an outgoing packet failed.", true);
    return -1;
  }
  if (out_.cipher && !out_.cipher->Crypt(start, start, size_t(p->length))) {
    Fail("Encrypting an outgoing packet failed.", true);
    return -1;
  }
  ++outSequence_;
  *packet = start;
  return total;
}

bool IKwSSH_v2_TransportLayer::SendBuilt(IKwSsh2PacketBuffer& buffer, Deadline deadline) {
  uint8_t* packet = nullptr;
  int32_t total = BuildPacket(buffer, &packet);
  if (total < 0) return false;
  IoResult sent = SendAll(*socket_, packet, size_t(total), deadline);
  if (!sent.ok()) {
    Fail(sent.status == IoStatus::kStopped ? "The connection was closed." : "Sending to the gateway failed.", false);
    return false;
  }
  return true;
}

bool IKwSSH_v2_TransportLayer::SendPacket(IKwSsh2PacketBuffer& buffer) {
  bool sent = SendPacketLocked(buffer, nullptr);
  ReportFailure();
  return sent;
}

bool IKwSSH_v2_TransportLayer::SendPacketIf(IKwSsh2PacketBuffer& buffer, const std::function<bool()>& stillWanted) {
  bool sent = SendPacketLocked(buffer, &stillWanted);
  ReportFailure();
  return sent;
}

bool IKwSSH_v2_TransportLayer::SendPacketLocked(IKwSsh2PacketBuffer& buffer, const std::function<bool()>* stillWanted) {
  std::lock_guard<std::mutex> lock(sendLock_);
  if (IsClosed() || buffer.payloadLength < 1 || !buffer.bytes) return false;
  if (stillWanted && !(*stillWanted)()) return false;
  if (holding_ && !AllowedDuringKeyExchange(buffer.payload()[0])) {
    kept_.emplace_back();
    kept_.back().AppendBytes(buffer.payload(), buffer.payloadLength);
    return true;
  }
  const uint8_t message = buffer.payload()[0];
  if (!SendBuilt(buffer)) return false;
  NoteRequestSent(message);
  return true;
}

bool IKwSSH_v2_TransportLayer::SendPayload(const uint8_t* payload, size_t length) {
  bool sent = SendPayloadLocked(payload, length, nullptr);
  ReportFailure();
  return sent;
}

bool IKwSSH_v2_TransportLayer::SendPayloadIf(const uint8_t* payload, size_t length,
                                             const std::function<bool()>& stillWanted) {
  bool sent = SendPayloadLocked(payload, length, &stillWanted);
  ReportFailure();
  return sent;
}

bool IKwSSH_v2_TransportLayer::SendPayloadLocked(const uint8_t* payload, size_t length,
                                                 const std::function<bool()>* stillWanted) {
  if (!payload || length == 0 || length > kMaxKeyedPacketBody) return false;
  std::lock_guard<std::mutex> lock(sendLock_);
  if (IsClosed()) return false;
  if (stillWanted && !(*stillWanted)()) return false;
  if (holding_ && !AllowedDuringKeyExchange(payload[0])) {
    kept_.emplace_back();
    kept_.back().AppendBytes(payload, static_cast<int32_t>(length));
    return true;
  }
  uint8_t* p = scratch_.Allocate(static_cast<int32_t>(length));
  if (!p) return false;
  std::memcpy(p, payload, length);
  if (!SendBuilt(scratch_)) return false;
  NoteRequestSent(payload[0]);
  return true;
}

// The gateway answers an open, and the end of a stream (with the rest of
// the answer), at once.
void IKwSSH_v2_TransportLayer::NoteRequestSent(uint8_t message) {
  if (message == kMsgChannelOpen || message == kMsgChannelEof) replyPoller_.ExpectActivity();
}

bool IKwSSH_v2_TransportLayer::SendIgnore() {
  const uint8_t payload[] = {kMsgIgnore, 0, 0, 0, 0};
  return SendPayload(payload, sizeof(payload));
}

bool IKwSSH_v2_TransportLayer::SendDisconnect() {
  uint8_t payload[13] = {kMsgDisconnect};
  StoreUint32(payload + 1, kDisconnectByApplication);
  bool sent = SendDisconnectLocked(payload, sizeof(payload));
  ReportFailure();
  return sent;
}

// Whoever ends the connection (Stop runs on the user-interface thread) must
// not wait without a bound for another sender, which may be blocked on a
// gateway that no longer reads, nor for such a gateway itself. When the
// message cannot go out in time the connection is shut down instead, which
// also frees a sender blocked on it.
bool IKwSSH_v2_TransportLayer::SendDisconnectLocked(const uint8_t* payload, size_t length) {
  const Deadline deadline = Deadline::AfterMs(kDisconnectSendMs);
  std::unique_lock<std::mutex> lock(sendLock_, std::try_to_lock);
  while (!lock.owns_lock()) {
    if (deadline.Expired() || IsClosed()) {
      Close();
      return false;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(kSendLockPollMs));
    lock.try_lock();
  }
  if (IsClosed()) return false;
  uint8_t* p = scratch_.Allocate(static_cast<int32_t>(length));
  if (!p) return false;
  std::memcpy(p, payload, length);
  return SendBuilt(scratch_, deadline);
}

bool IKwSSH_v2_TransportLayer::SendChannelFailure(uint32_t recipient) {
  uint8_t payload[5] = {kMsgChannelFailure};
  StoreUint32(payload + 1, recipient);
  return SendPayload(payload, sizeof(payload));
}

// ----------------------------------------------------------- key exchange

void IKwSSH_v2_TransportLayer::BeginKeyExchange() {
  kexDone_.ResetEvent();
  SetFlags(kSsh2KexRunning);
  std::lock_guard<std::mutex> lock(sendLock_);
  holding_ = true;
  if (IsClosed()) kexDone_.Set();
}

bool IKwSSH_v2_TransportLayer::SendNewKeys(IKwSsh2DirectionKeys outgoing) {
  bool sent = SendNewKeysLocked(std::move(outgoing));
  ReportFailure();
  return sent;
}

bool IKwSSH_v2_TransportLayer::SendNewKeysLocked(IKwSsh2DirectionKeys outgoing) {
  std::lock_guard<std::mutex> lock(sendLock_);
  if (IsClosed()) return false;
  uint8_t* p = scratch_.Allocate(1);
  if (!p) return false;
  p[0] = kMsgNewKeys;
  if (!SendBuilt(scratch_)) return false;
  PublishNames(outNames_, NamesOf(outgoing));
  out_ = std::move(outgoing);
  holding_ = false;
  while (!kept_.empty()) {
    IKwByteString payload = std::move(kept_.front());
    kept_.pop_front();
    p = scratch_.Allocate(payload.length);
    if (!p) return false;
    std::memcpy(p, payload.Bytes(), size_t(payload.length));
    if (!SendBuilt(scratch_)) return false;
  }
  return true;
}

void IKwSSH_v2_TransportLayer::ActivateIncomingKeys(IKwSsh2DirectionKeys incoming) {
  PublishNames(inNames_, NamesOf(incoming));
  in_ = std::move(incoming);
  SetFlags(kSsh2KeysActive);
}

void IKwSSH_v2_TransportLayer::EndKeyExchange() {
  {
    std::lock_guard<std::mutex> lock(sendLock_);
    // An exchange that failed before our NEWKEYS ends the connection; what
    // was kept cannot go out under keys that never came.
    if (holding_) {
      holding_ = false;
      kept_.clear();
    }
  }
  ClearFlags(kSsh2KexRunning);
  kexDone_.Set();
}

bool IKwSSH_v2_TransportLayer::WaitForKeyExchange(Event* alsoWake) {
  while (Flags() & kSsh2KexRunning) {
    if (IsClosed()) return false;
    int which = alsoWake ? WaitForAnyEvent({&kexDone_, alsoWake}) : (kexDone_.Wait() ? 0 : -1);
    if (which != 0) return false;
  }
  return !IsClosed();
}

// -------------------------------------------------------------- receiving

// Makes `need` bytes available at rx_.Data(), reading from the socket as
// much as it has (up to the free room), so a burst of packets costs one call.
bool IKwSSH_v2_TransportLayer::Fill(size_t need) {
  if (rx_.Available() >= need) return true;
  if (!rx_.Reserve(need)) {
    Fail("Out of memory reading a packet.", true);
    return false;
  }
  while (rx_.Available() < need) {
    if (!socket_ || IsClosed()) return false;
    IoResult got = rx_.Receive(*socket_, replyPoller_);
    if (!got.ok() || got.bytes == 0) {
      Fail(got.status == IoStatus::kClosed ? "The gateway closed the connection." : "The connection was closed.",
           false);
      return false;
    }
    AcknowledgeAtOnce();
  }
  return true;
}

// The gateway (sshd) sends with Nagle's algorithm: a packet that ends in a
// part segment (on loopback, where a segment holds 64 KB, every packet)
// waits until the previous part segment is acknowledged. Our kernel delays
// its ACKs (up to 40 ms) while no data goes back, so short exchanges (a
// channel's data, EOF and CLOSE) stall and downloads are held back. Asked
// after each read, the kernel acknowledges at once; the option does not
// last by itself.
void IKwSSH_v2_TransportLayer::AcknowledgeAtOnce() {
  int one = 1;
  ::setsockopt(socket_->fd(), IPPROTO_TCP, TCP_QUICKACK, &one, sizeof(one));
}

int32_t IKwSSH_v2_TransportLayer::ReceiveExactly(int32_t n, uint8_t* buffer) {
  if (n <= 0 || !buffer) return 0;
  const size_t take = rx_.Take(buffer, size_t(n));
  if (take == size_t(n) || !socket_ || IsClosed()) return static_cast<int32_t>(take);
  IoResult got = qvn::ReceiveExactly(*socket_, buffer + take, size_t(n) - take, Deadline::Never());
  if (!got.ok()) Fail("The gateway closed the connection.", false);
  return static_cast<int32_t>(take + got.bytes);
}

bool IKwSSH_v2_TransportLayer::ReadPacket(const uint8_t** payload, int32_t* length) {
  bool ok = ReadPacketUnreported(payload, length);
  ReportFailure();
  return ok;
}

bool IKwSSH_v2_TransportLayer::ReadPacketUnreported(const uint8_t** payload, int32_t* length) {
  *payload = nullptr;
  *length = 0;
  if (IsClosed()) return false;
  IKwSSH_v2_Cipher* cipher = in_.cipher.get();
  size_t block = cipher && cipher->BlockSize() > 8 ? size_t(cipher->BlockSize()) : 8;
  size_t macLength = in_.mac ? size_t(in_.mac->macLength) : 0;

  // The first block holds packet_length and padding_length.
  if (!Fill(block)) return false;
  uint8_t* packet = rx_.Data();
  if (cipher && !cipher->Crypt(packet, packet, block)) {
    Fail("Decrypting a received packet failed.", true);
    return false;
  }
  uint32_t packetLength = LoadUint32(packet);
  uint32_t limit = cipher ? kMaxKeyedPacketBody + 1 : kMaxPlainPacketLength;
  char text[160];
  // At least the padding-length byte and 4 bytes of padding.
  if (packetLength < 5 || packetLength > limit) {
    std::snprintf(text, sizeof(text), "Received a packet with a bad length (%u bytes).", packetLength);
    Fail(text, true);
    return false;
  }
  if ((size_t(packetLength) + 4) % block != 0) {
    std::snprintf(text, sizeof(text), "Received a packet whose length (%u bytes) is not a whole number of blocks.",
                  packetLength);
    Fail(text, true);
    return false;
  }
  size_t whole = size_t(packetLength) + 4;
  if (!Fill(whole + macLength)) return false;
  packet = rx_.Data();  // the buffer may have moved
  if (cipher && whole > block && !cipher->Crypt(packet + block, packet + block, whole - block)) {
    Fail("Decrypting a received packet failed.", true);
    return false;
  }
  uint8_t padding = packet[4];
  if (padding < 4 || padding > packetLength - 1) {
    std::snprintf(text, sizeof(text), "Received a packet with bad padding (%u of %u bytes).", unsigned(padding),
                  packetLength);
    Fail(text, true);
    return false;
  }
  if (in_.mac && !in_.mac->Verify(packet + whole, inSequence_, packet, whole)) {
    Fail("Received a packet whose MAC does not match: the data was corrupted or changed on the way.", true);
    return false;
  }
  rx_.Consume(whole + macLength);
  ++inSequence_;

  const uint8_t* data = packet + 5;
  size_t n = packetLength - padding - 1;
  if (in_.compression) {
    CompressionStatus status = in_.compression->Decompress(data, n);
    if (status != CompressionStatus::kOk) {
      std::snprintf(text, sizeof(text), "Decompressing a received packet failed: %s.", CompressionStatusText(status));
      Fail(text, true);
      return false;
    }
  }
  *payload = data;
  *length = static_cast<int32_t>(n);
  // A channel that ends is often followed by the next one at once.
  if (n > 0 && (data[0] == kMsgChannelEof || data[0] == kMsgChannelClose)) replyPoller_.ExpectActivity();
  return true;
}

}  // namespace qvn
