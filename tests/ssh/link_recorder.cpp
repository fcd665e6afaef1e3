/*
 * Collects what a link reports, on whatever thread it reports it, and hands tests copies to check.
 * The callbacks append under one mutex and wake the waiters; the waits sleep on the same mutex
 * until a condition over those lists holds or the time runs out. Texts and statuses also go into
 * one merged list, so a test can check their order against each other.
 */
#include "link_recorder.h"

#include <algorithm>

namespace qvn::test {

void LinkRecorder::OnData(const uint8_t* bytes, int32_t count) {
  std::lock_guard<std::mutex> lock(mutex_);
  data_.append(reinterpret_cast<const char*>(bytes), size_t(count));
  changed_.notify_all();
}

void LinkRecorder::OnText(const char* text, int32_t length, int32_t level) {
  std::lock_guard<std::mutex> lock(mutex_);
  texts_.emplace_back(text, size_t(length));
  events_.emplace_back(text, size_t(length));
  // Sticky: one text at another level fails AllLevelsThree for the rest of the recorder's life.
  if (level != 3) otherLevel_ = true;
  changed_.notify_all();
}

void LinkRecorder::OnStatus(int32_t type, int32_t code, int32_t flag) {
  std::lock_guard<std::mutex> lock(mutex_);
  statuses_.push_back({type, code, flag});
  events_.push_back("<" + std::to_string(type) + "," + std::to_string(code) + "," + std::to_string(flag) + ">");
  changed_.notify_all();
}

std::vector<std::string> LinkRecorder::Texts() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return texts_;
}

std::vector<LinkRecorder::Status> LinkRecorder::Statuses() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return statuses_;
}

std::string LinkRecorder::Data() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return data_;
}

std::vector<std::string> LinkRecorder::Events() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return events_;
}

std::string LinkRecorder::Dump() const {
  std::string all;
  // Takes no lock here because Events() does, and the mutex is not recursive. The loop runs over a
  // copy, so the link may go on reporting.
  for (const std::string& e : Events()) all += e + "\n";
  return all;
}

bool LinkRecorder::AllLevelsThree() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return !otherLevel_;
}

bool LinkRecorder::WaitFor(const std::function<bool()>& done, int timeoutMs) const {
  std::unique_lock<std::mutex> lock(mutex_);
  // The condition runs with the mutex held, so it must read the members directly; calling Texts()
  // or Data() from it would lock twice. One that already holds returns at once, and on timeout its
  // final value is returned.
  return changed_.wait_for(lock, std::chrono::milliseconds(timeoutMs), done);
}

bool LinkRecorder::WaitForText(const std::string& text, int timeoutMs) const {
  return WaitFor([&] { return std::find(texts_.begin(), texts_.end(), text) != texts_.end(); }, timeoutMs);
}

bool LinkRecorder::WaitForTextStarting(const std::string& prefix, int timeoutMs) const {
  return WaitFor(
      [&] {
        // A text shorter than the prefix compares as unequal, so it needs no length check.
        return std::any_of(texts_.begin(), texts_.end(),
                           [&](const std::string& t) { return t.compare(0, prefix.size(), prefix) == 0; });
      },
      timeoutMs);
}

bool LinkRecorder::WaitForStatus(Status status, int timeoutMs) const {
  return WaitFor([&] { return std::find(statuses_.begin(), statuses_.end(), status) != statuses_.end(); },
                 timeoutMs);
}

bool LinkRecorder::WaitForData(size_t bytes, int timeoutMs) const {
  return WaitFor([&] { return data_.size() >= bytes; }, timeoutMs);
}

}  // namespace qvn::test
