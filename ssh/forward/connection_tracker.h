#pragma once
// IKwConnectionTracker: every forwarded connection whose thread was
// started, so that a stop can reach each one (its local socket shut down,
// its thread woken). Weak: a connection is freed (its descriptor closed,
// its buffers released) as soon as its thread has ended and the gateway is
// done with its number, not when the next one is tracked. Any thread.

#include <memory>
#include <mutex>
#include <vector>

namespace qvn {

template <class Connection>
class IKwConnectionTracker {
 public:
  void Track(const std::shared_ptr<Connection>& connection) {
    std::lock_guard<std::mutex> lock(lock_);
    Prune();
    tracked_.push_back(connection);
  }
  // The tracked connections still alive.
  std::vector<std::shared_ptr<Connection>> Live() const {
    std::lock_guard<std::mutex> lock(lock_);
    std::vector<std::shared_ptr<Connection>> live;
    for (const auto& c : tracked_) {
      if (auto connection = c.lock()) live.push_back(std::move(connection));
    }
    return live;
  }
  // Shuts each live connection's local socket down and wakes its thread;
  // the connections it reached.
  std::vector<std::shared_ptr<Connection>> WakeAll() const {
    std::vector<std::shared_ptr<Connection>> live = Live();
    for (const auto& c : live) {
      if (c->localSocket) c->localSocket->Shutdown();
      c->wake.Set();
    }
    return live;
  }
  // Forgets connections that are gone, so the list stays short.
  void Forget() {
    std::lock_guard<std::mutex> lock(lock_);
    Prune();
  }

 private:
  void Prune() {
    std::erase_if(tracked_, [](const std::weak_ptr<Connection>& c) { return c.expired(); });
  }

  mutable std::mutex lock_;
  std::vector<std::weak_ptr<Connection>> tracked_;
};

}  // namespace qvn
