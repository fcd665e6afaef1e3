/*
 * Runs the client's user authentication against a scripted server inside one process. AuthLink
 * connects the client engine and a peer transport through a socket pair; Serve runs the script on
 * its own thread, and Run drives the engine on another under a time limit. Engine events land in
 * UiRecorder, which logs them and answers prompts and message boxes from what the test prepared,
 * so answers and the method order belong before Run. Message and Fields build and take apart the
 * packets. Socket shutdowns release threads blocked in a read, so they come before the joins that
 * could otherwise wait forever.
 */
#include "userauth_harness.h"

#include <gtest/gtest.h>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstring>

#include "platform/code_page.h"
#include "ssh/session/session_callback.h"
#include "ssh/session/session_event_text.h"
#include "ssh/algorithms/ssh2_algorithm_names.h"
#include "ssh/algorithms/ssh2_host_key.h"
#include "ssh/codec/ssh_writer.h"

namespace qvn::test {

Message& Message::Byte(uint8_t v) {
  bytes.push_back(v);
  return *this;
}

Message& Message::U32(uint32_t v) {
  uint8_t b[4];
  StoreUint32(b, v);
  bytes.insert(bytes.end(), b, b + 4);
  return *this;
}

// Puts the length in four bytes before the text: "abc" becomes 0, 0, 0, 3 and then the three
// characters. Raw adds bytes without a length.
Message& Message::Str(const std::string& s) {
  U32(uint32_t(s.size()));
  bytes.insert(bytes.end(), s.begin(), s.end());
  return *this;
}

Message& Message::Raw(const Bytes& b) {
  bytes.insert(bytes.end(), b.begin(), b.end());
  return *this;
}

// A failed read is not reported here, nor in Bool and U32; a caller that must tell it from an
// empty or zero value has to ask the reader.
std::string Fields::Str() {
  std::string s;
  reader.ReadString(s);
  return s;
}

bool Fields::Bool() {
  bool b = false;
  reader.ReadBool(b);
  return b;
}

uint32_t Fields::U32() {
  uint32_t v = 0;
  reader.ReadUint32(v);
  return v;
}

// The order of the reads is the order on the wire. Afterwards f stands at the first field that
// depends on the method.
UserAuthRequest ReadUserAuthHead(Fields& f) {
  UserAuthRequest r;
  r.type = f.type();
  r.user = f.Str();
  r.service = f.Str();
  r.method = f.Str();
  return r;
}

// One entry serves one prompt, first in, first out; an entry without a value makes that prompt
// count as cancelled.
void UiRecorder::Answer(std::optional<std::string> answer) {
  std::lock_guard<std::mutex> lock(mutex_);
  answers_.push_back(std::move(answer));
}

std::vector<std::string> UiRecorder::Log() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return log_;
}
std::vector<std::string> UiRecorder::Prompts() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return prompts_;
}
std::vector<std::string> UiRecorder::Captions() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return captions_;
}
std::vector<int> UiRecorder::Masked() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return masked_;
}
std::vector<std::string> UiRecorder::AgentTraffic() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return agentTraffic_;
}
std::vector<std::string> UiRecorder::Boxes() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return boxes_;
}

std::vector<std::string> UiRecorder::Banners() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return banners_;
}

std::vector<int32_t> UiRecorder::Codes() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return codes_;
}

// A code that arrived before the call counts too, because codes_ keeps the whole history. Returns
// false on timeout.
bool UiRecorder::WaitForCode(int32_t code, int timeoutMs) {
  std::unique_lock<std::mutex> lock(mutex_);
  return codeArrived_.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] {
    return std::find(codes_.begin(), codes_.end(), code) != codes_.end();
  });
}

int32_t UiRecorder::Callback(int32_t code, intptr_t data, void* user) {
  auto* self = static_cast<UiRecorder*>(user);
  std::lock_guard<std::mutex> lock(self->mutex_);
  self->codes_.push_back(code);
  // The lock is held until the callback returns, so a thread woken here sees the event's text or
  // request already recorded.
  self->codeArrived_.notify_all();
  switch (code) {
    case kEventLogText:
      self->log_.push_back(reinterpret_cast<const char*>(data));
      break;
    case kEventError:
      self->log_.push_back(std::string(kErrorLinePrefix) + reinterpret_cast<const char*>(data));
      break;
    case kEventWarning:
      self->log_.push_back(std::string(kWarningLinePrefix) + reinterpret_cast<const char*>(data));
      break;
    case kEventBanner: {
      IKwByteString text;
      text.AssignWide(reinterpret_cast<const char16_t*>(data), -1, CP_UTF8);
      self->banners_.push_back(text.GetString());
      break;
    }
    case kEventPrompt: {
      auto* request = reinterpret_cast<IKwPromptRequest*>(data);
      self->prompts_.push_back(request->text ? request->text : "");
      self->captions_.push_back(request->caption ? request->caption : "");
      self->masked_.push_back(request->masked);
      // With no answer queued the prompt is cancelled at once, so an unexpected prompt cannot
      // leave the engine waiting for a user.
      if (self->answers_.empty() || !self->answers_.front()) {
        request->cancelled = 1;
      } else {
        request->answer.AssignCString(self->answers_.front()->c_str());
      }
      if (!self->answers_.empty()) self->answers_.pop_front();
      break;
    }
    case kEventMessageBox: {
      auto* request = reinterpret_cast<IKwMessageBoxRequest*>(data);
      self->boxes_.push_back(std::string(request->caption ? request->caption : "") + "|" +
                             (request->text ? request->text : ""));
      // An answer registered for this caption wins over the general boxAnswer; a missing caption
      // is looked up as the empty string.
      auto answer = self->boxAnswers.find(request->caption ? request->caption : "");
      request->result = answer != self->boxAnswers.end() ? answer->second : self->boxAnswer;
      break;
    }
    case kEventAgentLookup:
    case kEventAgentAdd:
    case kEventAgentRemove: {
      auto* request = reinterpret_cast<IKwAgentRequest*>(data);
      std::string line = std::to_string(code) + " " + (request->kind ? request->kind : "");
      if (code == kEventAgentAdd && request->secret)
        line += " " + std::string(reinterpret_cast<const char*>(request->secret), size_t(request->secretLength));
      // With the agent disabled the request is still logged but left unanswered. A successful
      // lookup is logged as code, kind and "found".
      if (self->agentEnabled) {
        if (code == kEventAgentLookup && self->agent.Lookup(*request)) line += " found";
        if (code == kEventAgentAdd) self->agent.Add(*request);
        if (code == kEventAgentRemove) self->agent.Remove(request->kind, request->id, request->idLength);
      }
      self->agentTraffic_.push_back(line);
      break;
    }
    default:
      break;
  }
  return 0;
}

namespace {

// A host key that is only a name and a blob chosen by the test; the blob need not parse as an RSA
// key.
class FixedBlobHostKey : public IKwSSH_v2_HostKey {
 public:
  explicit FixedBlobHostKey(std::string blob) : blob_(std::move(blob)) {}
  const char* GetName() const override { return "ssh-rsa"; }
  int WriteBlob(IKwMemBlock& out, int32_t& outLength, const char*& outName) override {
    uint8_t* p = out.Resize(0, int32_t(blob_.size()));
    if (!p) return 0;
    std::memcpy(p, blob_.data(), blob_.size());
    outLength = int32_t(blob_.size());
    outName = "ssh-rsa";
    return 1;
  }

 private:
  std::string blob_;
};

// A connected loopback TCP pair: fds[0] the client, fds[1] the server.
bool LoopbackPair(int (&fds)[2]) {
  int listener = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // The port was left at zero, so the system picks a free one at bind, and getsockname below puts
  // it into addr for connect.
  socklen_t len = sizeof(addr);
  bool ok = listener >= 0 && bind(listener, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) == 0 &&
            listen(listener, 1) == 0 && getsockname(listener, reinterpret_cast<sockaddr*>(&addr), &len) == 0;
  fds[0] = ok ? socket(AF_INET, SOCK_STREAM, 0) : -1;
  // One thread can do both ends: the listener's backlog completes the connection before accept is
  // called.
  ok = ok && fds[0] >= 0 && connect(fds[0], reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) == 0;
  fds[1] = ok ? accept(listener, nullptr, nullptr) : -1;
  if (listener >= 0) close(listener);
  return ok && fds[1] >= 0;
}

}  // namespace

std::shared_ptr<IKwSSH_v2_HostKey> FixedHostKey(const std::string& blob) {
  return std::make_shared<FixedBlobHostKey>(blob);
}

Bytes ScriptedPeer::Read() {
  const uint8_t* p = nullptr;
  int32_t n = 0;
  // An empty result means the read failed, for instance because the client closed the connection.
  if (!transport_.ReadPacket(&p, &n)) return Bytes();
  return Bytes(p, p + n);
}

void ScriptedPeer::Send(const Bytes& message) { transport_.SendPayload(message.data(), message.size()); }

// Mismatches are recorded without stopping the script. The returned fields continue after the
// method name, ready for the method's own data.
Fields ScriptedPeer::ExpectRequest(const std::string& method) {
  Fields f(Read());
  UserAuthRequest head = ReadUserAuthHead(f);
  EXPECT_EQ(head.type, 50);
  EXPECT_EQ(head.service, "ssh-connection");
  EXPECT_EQ(head.method, method);
  return f;
}

// ui may refer to *ownUi_, so ownUi_ has to be declared, and thereby initialised, before ui. A
// shared recorder is not owned and must outlive the link.
AuthLink::AuthLink(UiRecorder* sharedUi, bool tcp)
    : ownUi_(sharedUi ? nullptr : std::make_unique<UiRecorder>()), ui(sharedUi ? *sharedUi : *ownUi_) {
  int fds[2] = {-1, -1};
  if (tcp) {
    EXPECT_TRUE(LoopbackPair(fds));
  } else {
    EXPECT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, fds), 0);
  }
  client_ = SharedSocket::Adopt(fds[0]);
  server_ = SharedSocket::Adopt(fds[1]);
  params.user.AssignCString("alice");
  params.host.AssignCString("gw.example");
  params.ipText.AssignCString("192.0.2.7");
  params.callback = UiRecorder::Callback;
  params.callbackUserData = &ui;
  engine.Attach(client_, &params);
  // The engine gets a pointer to the link's own prefs, the same object that SetOrder fills after
  // construction.
  engine.prefs = &prefs;
  engine.hostKey = FixedHostKey("host-key-blob");
  engine.sessionId.AssignCString("exchange-hash-of-the-first-kex");
  peerTransport.Attach(server_, nullptr);
}

// Covers a test that never reached Run: the script may still be blocked in a read, and destroying
// a joinable thread would terminate the process.
AuthLink::~AuthLink() {
  client_->Shutdown();
  server_->Shutdown();
  if (script_.joinable()) script_.join();
}

// Call it again only after the earlier script has been joined, since assigning to a joinable
// std::thread terminates the process.
void AuthLink::Serve(std::function<void(ScriptedPeer&)> script) {
  script_ = std::thread([this, script = std::move(script)] {
    ScriptedPeer peer(peerTransport);
    script(peer);
    // The end of a script is the server closing the connection.
    server_->Shutdown();
  });
}

// Returns what fn returned, even after a timeout, which is recorded as a test failure. The client
// socket is shut down at the end, so a later Run on this link has no live connection.
int AuthLink::Run(std::function<int(IKwSSH_v2_CLI&)> fn) {
  struct Outcome {
    std::mutex m;
    std::condition_variable cv;
    bool done = false;
    int result = -1;
  };
  auto outcome = std::make_shared<Outcome>();
  std::thread worker([this, fn = std::move(fn), outcome] {
    int r = fn(engine);
    std::lock_guard<std::mutex> lock(outcome->m);
    outcome->result = r;
    outcome->done = true;
    outcome->cv.notify_all();
  });
  {
    // This scope must end before the join: after a timeout the worker still needs the mutex to
    // store its result.
    std::unique_lock<std::mutex> lock(outcome->m);
    if (!outcome->cv.wait_for(lock, std::chrono::seconds(30), [&] { return outcome->done; })) {
      ADD_FAILURE() << "the client side did not finish within 30 s";
      // Shutting down both ends makes socket calls blocked in the worker or the script return.
      client_->Shutdown();
      server_->Shutdown();
    }
  }
  worker.join();
  // The script ends once the client is done with the connection.
  client_->Shutdown();
  if (script_.joinable()) script_.join();
  return outcome->result;
}

void AuthLink::SetOrder(const std::vector<std::string>& names) {
  // Clears every slot first so that nothing remains of a longer list: three names followed by a
  // call with one leave only slot 0 in use. Names beyond the table's size are dropped.
  for (auto& b : prefs.userAuth) b = kUnusedAlgorithmSlot;
  for (size_t i = 0; i < names.size() && i < sizeof(prefs.userAuth); ++i)
    prefs.userAuth[i] = uint8_t(FindAlgorithmIndex(kAlgorithmGroupUserAuth, names[i]));
}

}  // namespace qvn::test
