/*
 * Plays a modem on the far end of a pseudo-terminal, with one thread that reads what the code
 * under test sends. Run hands the bytes to OnBytes, which either keeps them as data or gathers a
 * command line for OnCommand; the answer goes back through Reply and WriteFar. The mode flags and
 * the records of what arrived are guarded by mutex_, and each change a test can wait for signals
 * changed_. Writes have a lock of their own, writeMutex_, as they can come from the test's thread
 * too, and the two locks are not held together.
 */
#include "peers/scripted_modem.h"

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>

namespace qvn::test {
namespace {

using Clock = std::chrono::steady_clock;
// The silence needed after "+++". Run looks at least about every 50 ms, so an escape is noticed
// shortly after the 300 ms have passed.
constexpr auto kEscapePause = std::chrono::milliseconds(300);

std::string Upper(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return char(std::toupper(c)); });
  return s;
}

bool StartsWith(const std::string& s, const std::string& prefix) { return s.compare(0, prefix.size(), prefix) == 0; }

}  // namespace

// The thread is started in the body and not in the initializer list: Run uses the mutex, the flags
// and the buffers, which are declared after thread_ and would not be constructed yet.
ScriptedModem::ScriptedModem(Responder responder) : responder_(std::move(responder)) {
  thread_ = std::thread([this] { Run(); });
}

ScriptedModem::~ScriptedModem() {
  stop_.Set();
  if (thread_.joinable()) thread_.join();
}

std::vector<std::string> ScriptedModem::DefaultReply(const std::string& command) {
  std::string c = Upper(command);
  if (StartsWith(c, "ATD")) return {"CONNECT 33600"};
  if (StartsWith(c, "ATA")) return {"CONNECT 9600"};
  return {"OK"};
}

bool ScriptedModem::Send(const std::string& bytes) { return WriteFar(bytes); }

// The switch to data mode comes before the line is sent. The code under test may send data as soon
// as it sees CONNECT, and in the other order those bytes could be taken for the byte that aborts a
// call.
bool ScriptedModem::SendConnect(const std::string& line) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    callInProgress_ = false;
    dataMode_ = true;
    lastByte_ = Clock::now();
    changed_.notify_all();
  }
  return SendLine(line);
}

std::vector<std::string> ScriptedModem::Commands() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return commands_;
}

int ScriptedModem::CountCommands(const std::string& prefix) const {
  std::lock_guard<std::mutex> lock(mutex_);
  return CountCommandsLocked(prefix);
}

int ScriptedModem::CountCommandsLocked(const std::string& prefix) const {
  return int(std::count_if(commands_.begin(), commands_.end(),
                           [&](const std::string& c) { return StartsWith(c, prefix); }));
}

std::string ScriptedModem::Data() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return data_;
}

bool ScriptedModem::InDataMode() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return dataMode_;
}

std::string ScriptedModem::Received() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return received_;
}

// The condition runs with mutex_ held, so it must read the fields directly. Calling a public
// getter such as CountCommands from it would lock the same mutex twice and hang.
bool ScriptedModem::WaitFor(const std::function<bool()>& done, int timeoutMs) const {
  std::unique_lock<std::mutex> lock(mutex_);
  return changed_.wait_for(lock, std::chrono::milliseconds(timeoutMs), done);
}

bool ScriptedModem::WaitForCommand(const std::string& prefix, int count, int timeoutMs) const {
  return WaitFor([&] { return CountCommandsLocked(prefix) >= count; }, timeoutMs);
}

bool ScriptedModem::WaitForData(size_t bytes, int timeoutMs) const {
  return WaitFor([&] { return data_.size() >= bytes; }, timeoutMs);
}

bool ScriptedModem::WaitForDataMode(bool on, int timeoutMs) const {
  return WaitFor([&] { return dataMode_ == on; }, timeoutMs);
}

// The thread has to end before the descriptor is closed, because Run polls and reads it without a
// lock. The destructor may still follow, since it checks joinable() first.
void ScriptedModem::Vanish() {
  stop_.Set();
  if (thread_.joinable()) thread_.join();
  std::lock_guard<std::mutex> writeLock(writeMutex_);
  pty_.CloseFar();
}

// Writes all the bytes or returns false after a hard error or 10 s. A full terminal buffer gives
// EAGAIN, after which the loop polls in steps of 50 ms. Holding writeMutex_ throughout keeps an
// echo or reply from landing in the middle of the test's own bytes.
bool ScriptedModem::WriteFar(const std::string& bytes) {
  std::lock_guard<std::mutex> lock(writeMutex_);
  int fd = pty_.far();
  if (fd < 0) return false;
  size_t done = 0;
  Clock::time_point deadline = Clock::now() + std::chrono::seconds(10);
  while (done < bytes.size()) {
    ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n > 0) {
      done += size_t(n);
      continue;
    }
    if (n < 0 && errno != EAGAIN && errno != EINTR) return false;
    if (Clock::now() >= deadline) return false;
    pollfd p{fd, POLLOUT, 0};
    ::poll(&p, 1, 50);
  }
  return true;
}

void ScriptedModem::Reply(const std::vector<std::string>& lines) {
  std::string out;
  for (const std::string& line : lines) out += "\r\n" + line + "\r\n";
  if (!out.empty()) WriteFar(out);
}

void ScriptedModem::Run() {
  char buffer[4096];
  for (;;) {
    pollfd p[2] = {{pty_.far(), POLLIN, 0}, {stop_.fd(), POLLIN, 0}};
    int r = ::poll(p, 2, 50);
    if (p[1].revents & POLLIN) return;
    if (r > 0 && (p[0].revents & POLLIN)) {
      ssize_t n = ::read(pty_.far(), buffer, sizeof(buffer));
      if (n > 0) OnBytes(buffer, size_t(n));
    }
    // An escape is "+++" followed by a pause with no other byte.
    bool escaped = false;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      // Looking at the tail of data_ finds the escape even when its plus signs came in separate
      // reads. With "abc+++" and 300 ms of silence, data_ becomes "abc" and the command "+++" is
      // recorded, while received_ keeps all six bytes.
      if (dataMode_ && data_.size() >= 3 && data_.compare(data_.size() - 3, 3, "+++") == 0 &&
          Clock::now() - lastByte_ >= kEscapePause) {
        data_.resize(data_.size() - 3);
        dataMode_ = false;
        commands_.push_back("+++");
        changed_.notify_all();
        escaped = true;
      }
    }
    if (escaped) Reply({"OK"});
  }
}

// Command mode goes byte by byte because a command can change the mode halfway through a buffer.
// If "ATD1\rhi" arrives in one read and the answer is CONNECT, the next round finds data mode and
// takes "hi" as data in one piece.
void ScriptedModem::OnBytes(const char* data, size_t n) {
  for (size_t i = 0; i < n; ++i) {
    std::unique_lock<std::mutex> lock(mutex_);
    if (dataMode_) {
      received_.append(data + i, n - i);
      data_.append(data + i, n - i);
      lastByte_ = Clock::now();
      changed_.notify_all();
      return;
    }
    char c = data[i];
    received_ += c;
    // The aborting byte is used up: it is recorded in received_ but not added to line_, so it does
    // not become part of the next command.
    if (callInProgress_) {
      callInProgress_ = false;
      commands_.push_back("<abort>");
      changed_.notify_all();
      lock.unlock();
      Reply({"NO CARRIER"});
      continue;
    }
    // The lock is released for the write, which can block for seconds while the test wants to read
    // the state. line_ needs no care here, as only this thread touches it.
    if (echo_) {
      lock.unlock();
      WriteFar(std::string(1, c));
      lock.lock();
    }
    if (c == '\n') continue;
    if (c != '\r') {
      line_ += c;
      continue;
    }
    std::string command;
    command.swap(line_);
    // A lone CR gives an empty line, which gets no answer and is not recorded.
    if (command.empty()) continue;
    commands_.push_back(command);
    changed_.notify_all();
    lock.unlock();
    OnCommand(command);
  }
}

void ScriptedModem::OnCommand(const std::string& command) {
  // The responder is called without mutex_ held, so it may itself use Commands() or Send().
  std::vector<std::string> lines = responder_ ? responder_(command) : DefaultReply(command);
  std::string c = Upper(command);
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // E0 is tested after ATZ and E1, so "ATZE0" leaves echo off. The command's own characters were
    // echoed before this point, so the new setting starts with the next command.
    if (StartsWith(c, "ATZ") || c.find("E1") != std::string::npos) echo_ = true;
    if (c.find("E0") != std::string::npos) echo_ = false;
    bool call = StartsWith(c, "ATD") || StartsWith(c, "ATA");
    bool connects = std::any_of(lines.begin(), lines.end(),
                                [](const std::string& l) { return StartsWith(Upper(l), "CONNECT"); });
    // The mode is set before Reply sends the lines, for the same reason as in SendConnect. A call
    // answered with other lines, such as "BUSY", leaves both flags as they are.
    if (connects) {
      dataMode_ = true;
      lastByte_ = Clock::now();
      changed_.notify_all();
    } else if (call && lines.empty()) {
      callInProgress_ = true;
    }
  }
  Reply(lines);
}

}  // namespace qvn::test
