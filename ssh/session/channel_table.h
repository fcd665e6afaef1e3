#pragma once
// IKwChannelTable: the channels of one connection by local id, for both
// engines. Changed by the session thread, the accept threads and Stop, so
// every operation takes the lock. Records are held by shared_ptr: the table
// holds one reference while the number is valid on the wire, the channel's
// thread another, so a removal never frees what a thread still uses.

#include <cstdint>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <vector>

namespace qvn {

template <class Record>
class IKwChannelTable {
 public:
  std::shared_ptr<Record> FindChannel(uint32_t localId) const {
    std::lock_guard<std::mutex> lock(lock_);
    auto it = channels_.find(localId);
    return it == channels_.end() ? nullptr : it->second;
  }
  // Unlinks the channel; the record lives on while others hold it.
  void RemoveChannel(uint32_t localId) {
    std::shared_ptr<Record> removed;
    {
      std::lock_guard<std::mutex> lock(lock_);
      auto it = channels_.find(localId);
      if (it == channels_.end()) return;
      removed = std::move(it->second);
      channels_.erase(it);
    }
    // Released outside the lock: the last reference may free the record.
  }
  std::vector<std::shared_ptr<Record>> Snapshot() const {
    std::lock_guard<std::mutex> lock(lock_);
    std::vector<std::shared_ptr<Record>> all;
    all.reserve(channels_.size());
    for (const auto& entry : channels_) all.push_back(entry.second);
    return all;
  }
  size_t Count() const {
    std::lock_guard<std::mutex> lock(lock_);
    return channels_.size();
  }

 protected:
  // Gives a complete record the next free local id (1 first; 0 and ids
  // still in use are skipped after a wrap) and adds it: from then on the
  // session thread may find it by a number the peer names.
  void Add(const std::shared_ptr<Record>& record) {
    std::lock_guard<std::mutex> lock(lock_);
    while (nextId_ == 0 || channels_.count(nextId_)) ++nextId_;
    record->localId = nextId_++;
    channels_.emplace(record->localId, record);
  }

 private:
  mutable std::mutex lock_;
  std::unordered_map<uint32_t, std::shared_ptr<Record>> channels_;
  uint32_t nextId_ = 1;
};

}  // namespace qvn
