#pragma once
// A link sink for tests: keeps every text, status and received byte in the
// order they came, and lets the test wait (bounded) for one of them.

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "ssh/link/link.h"

namespace qvn::test {

class LinkRecorder : public IKwLinkSink {
 public:
  struct Status {
    int32_t type, code, flag;
    bool operator==(const Status&) const = default;
  };

  void OnData(const uint8_t* bytes, int32_t count) override;
  void OnText(const char* text, int32_t length, int32_t level) override;
  void OnStatus(int32_t type, int32_t code, int32_t flag) override;

  std::vector<std::string> Texts() const;
  std::vector<Status> Statuses() const;
  std::string Data() const;
  // Texts and statuses in one list, a status written as "<type,code,flag>".
  std::vector<std::string> Events() const;
  // All texts, one a line, for failure messages.
  std::string Dump() const;
  bool AllLevelsThree() const;

  bool WaitForText(const std::string& text, int timeoutMs = 10000) const;
  // A text that starts with prefix.
  bool WaitForTextStarting(const std::string& prefix, int timeoutMs = 10000) const;
  bool WaitForStatus(Status status, int timeoutMs = 10000) const;
  // The session's last word: (100, 12, 1).
  bool WaitForClosed(int timeoutMs = 15000) const { return WaitForStatus({100, 12, 1}, timeoutMs); }
  bool WaitForData(size_t bytes, int timeoutMs = 10000) const;

 private:
  bool WaitFor(const std::function<bool()>& done, int timeoutMs) const;

  mutable std::mutex mutex_;
  mutable std::condition_variable changed_;
  std::vector<std::string> texts_;
  std::vector<Status> statuses_;
  std::vector<std::string> events_;
  std::string data_;
  bool otherLevel_ = false;
};

}  // namespace qvn::test
