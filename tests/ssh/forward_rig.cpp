/*
 * Runs a port-forwarding engine on its own thread against a gateway that the test scripts, and
 * records the events the engine reports. Payloads are built with the byte helpers, framed as plain
 * SSH binary packets by ScriptedGateway and sent over a socket pair; replies take the reverse path
 * and are unframed there. Events come in through Callback, which fills codes_ and lines_ under
 * mutex_, while the test thread polls them through the Wait methods. Start launches the run, Stop
 * asks for its end and waits, and only the destructor joins the thread.
 */
#include "forward_rig.h"

#include <arpa/inet.h>
#include <sys/socket.h>

#include <chrono>
#include <cstring>

#include "platform/socket_io.h"
#include "platform/win_error.h"
#include "ssh/session/session_callback.h"
#include "ssh/session/session_event_text.h"
#include "ssh/codec/ssh_writer.h"

namespace qvn::test {

Bytes U32(uint32_t v) { return {uint8_t(v >> 24), uint8_t(v >> 16), uint8_t(v >> 8), uint8_t(v)}; }

// SSH string: "abc" becomes 00 00 00 03 61 62 63.
Bytes Str(const std::string& s) {
  Bytes b = U32(uint32_t(s.size()));
  b.insert(b.end(), s.begin(), s.end());
  return b;
}

Bytes Msg(uint8_t number, std::initializer_list<Bytes> parts) {
  Bytes b{number};
  for (const Bytes& p : parts) b.insert(b.end(), p.begin(), p.end());
  return b;
}

// Yields 0 when fewer than four bytes remain, so a missing field looks like a real zero.
uint32_t ReadU32(const Bytes& b, size_t at) { return at + 4 <= b.size() ? LoadUint32(b.data() + at) : 0; }

bool ScriptedGateway::Send(const Bytes& payload) { return SendTogether({payload}); }

bool ScriptedGateway::SendTogether(std::initializer_list<Bytes> payloads) {
  Bytes packets;
  for (const Bytes& payload : payloads) {
    // Length field, padding count, payload and padding must fill a multiple of 8 with at least 4
    // bytes of padding. A 1-byte payload gives 8 - 6 = 2, raised to 10, so the packet takes 4 + 1
    // + 1 + 10 = 16 bytes.
    size_t padding = 8 - (payload.size() + 5) % 8;
    if (padding < 4) padding += 8;
    Bytes length = U32(uint32_t(1 + payload.size() + padding));
    packets.insert(packets.end(), length.begin(), length.end());
    packets.push_back(uint8_t(padding));
    packets.insert(packets.end(), payload.begin(), payload.end());
    packets.insert(packets.end(), padding, 0);
  }
  return SendAll(*socket_, packets.data(), packets.size(), Deadline::AfterMs(10000)).ok();
}

std::optional<Bytes> ScriptedGateway::NextAny(int timeoutMs) {
  Deadline deadline = Deadline::AfterMs(timeoutMs);
  uint8_t head[5];
  if (!ReceiveExactly(*socket_, head, 5, deadline).ok()) return std::nullopt;
  uint32_t length = LoadUint32(head);
  // The padding must be smaller than the length, or the resize below would underflow. With length
  // 12 and padding 10, 11 bytes are read and 1 remains as payload.
  if (length < 5 || length > 0x100000 || head[4] >= length) return std::nullopt;
  Bytes rest(length - 1);
  if (!ReceiveExactly(*socket_, rest.data(), rest.size(), deadline).ok()) return std::nullopt;
  rest.resize(rest.size() - head[4]);
  return rest;
}

std::optional<Bytes> ScriptedGateway::Next(std::initializer_list<uint8_t> wanted, int timeoutMs) {
  // One deadline covers all skipped messages, so steady unwanted traffic cannot prolong the wait.
  Deadline deadline = Deadline::AfterMs(timeoutMs);
  for (;;) {
    int left = deadline.PollTimeoutMs();
    if (left == 0) return std::nullopt;
    std::optional<Bytes> m = NextAny(left);
    // An empty payload has no message number to compare, so it is returned as it is.
    if (!m || m->empty()) return m;
    for (uint8_t w : wanted) {
      if ((*m)[0] == w) return m;
    }
  }
}

std::optional<OpenRequest> ParseOpen(const Bytes& m) {
  if (m.size() < 5 || m[0] != 90) return std::nullopt;
  uint32_t typeLength = ReadU32(m, 1);
  if (5 + typeLength + 12 > m.size()) return std::nullopt;
  OpenRequest open;
  open.type.assign(reinterpret_cast<const char*>(m.data() + 5), typeLength);
  // For "direct-tcpip" (12 bytes) the sender is at 17, the window at 21, the maximum packet at 25
  // and the data from 29.
  size_t at = 5 + typeLength;
  open.sender = ReadU32(m, at);
  open.window = ReadU32(m, at + 4);
  open.maxPacket = ReadU32(m, at + 8);
  open.data.assign(m.begin() + long(at + 12), m.end());
  return open;
}

ForwardRig::ForwardRig() {
  int fds[2];
  socketpair(AF_UNIX, SOCK_STREAM, 0, fds);
  engineSide_ = SharedSocket::Adopt(fds[0]);
  gateway = std::make_unique<ScriptedGateway>(SharedSocket::Adopt(fds[1]));
  params.callback = &ForwardRig::Callback;
  params.callbackUserData = this;
  params.host.AssignCString("127.0.0.1");
  params.ipText.AssignCString("127.0.0.1");
  local_.defaultBindAddress = INADDR_LOOPBACK;
  engine = std::make_shared<PlainEngine>();
}

ForwardRig::~ForwardRig() {
  Stop();
  if (runner_.joinable()) {
    if (WaitForRunEnd(30000)) {
      runner_.join();
    } else {
      runner_.detach();  // fails the test through Stop's result; never hangs it
    }
  }
}

int32_t ForwardRig::Callback(int32_t code, intptr_t data, void* user) {
  auto* self = static_cast<ForwardRig*>(user);
  IKwByteString line;
  bool hasLine = FormatSessionEventText(data, code, "127.0.0.1", "127.0.0.1", 22, line);
  {
    std::lock_guard<std::mutex> lock(self->mutex_);
    // Closed channels are stored with data 0, so a test can count them without knowing the
    // reported value.
    self->codes_.emplace_back(code, code == kEventChannelClosed ? 0 : data);
    if (hasLine) self->lines_.push_back(line.GetString());
    if (code == kEventSessionStarted) self->started_.Set();
  }
  // Called after mutex_ is released, since a handler may use HasLine or CountEvents, which lock it
  // again.
  if (self->onEvent) self->onEvent(code, data);
  return 0;
}

bool ForwardRig::Start(int32_t keepAliveSeconds) {
  engine->keepAliveSeconds = keepAliveSeconds;
  std::shared_ptr<PlainEngine> e = engine;
  runner_ = std::thread([this, e] {
    e->Run(&prefs_, &local_, engineSide_, &params, &remote_);
    // Set before the event, so whoever wakes from WaitForRunEnd already sees RunEnded() as true.
    ended_.store(true);
    endedEvent_.Set();
  });
  // Waits about 10 s (1000 times 10 ms) but gives up early if the run ends. The final Wait(0)
  // needs the event to stay set after a successful wait.
  for (int i = 0; i < 1000 && !started_.Wait(10); ++i) {
    if (ended_.load()) return false;
  }
  return started_.Wait(0);
}

bool ForwardRig::WaitForRunEnd(int timeoutMs) { return endedEvent_.Wait(uint32_t(timeoutMs)); }

bool ForwardRig::Stop(int timeoutMs) {
  // True at once if Start was never called. The thread stays joinable after a stop, so the
  // destructor's Stop calls Disconnect again.
  if (!runner_.joinable()) return true;
  engine->Disconnect(nullptr, kEventLogText);
  return WaitForRunEnd(timeoutMs);
}

IKwPortMapping* ForwardRig::Mapping(int n) {
  IKwPortMapping* m = local_.first;
  while (m && n-- > 0) m = m->next;
  return m;
}

std::optional<OpenRequest> ForwardRig::AcceptOpen(uint32_t ourId, uint32_t window, uint32_t maxPacket) {
  // Messages that arrive ahead of the open are read and dropped.
  std::optional<Bytes> m = gateway->Next({90});
  if (!m) return std::nullopt;
  std::optional<OpenRequest> open = ParseOpen(*m);
  if (!open) return std::nullopt;
  // The confirmation names the engine's channel first, then the gateway's own.
  gateway->Send(Msg(91, {U32(open->sender), U32(ourId), U32(window), U32(maxPacket)}));
  return open;
}

std::vector<std::string> ForwardRig::Lines() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return lines_;
}

bool ForwardRig::HasLine(const std::string& line) const {
  // Lines() returns a copy, so mutex_ is not held while comparing.
  for (const auto& l : Lines()) {
    if (l == line) return true;
  }
  return false;
}

bool ForwardRig::WaitForLine(const std::string& line, int timeoutMs) const {
  Deadline deadline = Deadline::AfterMs(timeoutMs);
  // The whole history is searched, so a line recorded before the call also counts.
  while (!HasLine(line)) {
    if (deadline.Expired()) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return true;
}

int32_t ForwardRig::CountEvents(int32_t code, intptr_t data) const {
  std::lock_guard<std::mutex> lock(mutex_);
  int32_t n = 0;
  for (const auto& [c, d] : codes_) n += c == code && d == data;
  return n;
}

bool ForwardRig::WaitForEvent(int32_t code, intptr_t data, int timeoutMs) const {
  Deadline deadline = Deadline::AfterMs(timeoutMs);
  while (CountEvents(code, data) == 0) {
    if (deadline.Expired()) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

}  // namespace qvn::test
