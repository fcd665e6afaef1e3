#include "ssh/ssh1/ssh1_channel.h"

#include <new>

#include "ssh/ssh1/ssh1_messages.h"

namespace qvn {

// Room for the bound and one whole packet of data behind it: the session
// thread pauses before it delivers more once the bound is passed.
IKwSsh1Channel::IKwSsh1Channel(int channelKind)
    : IKwLocalConnection(kSsh1ChannelQueueBound + kSsh1MaxPacketLength), kind(channelKind) {}

std::shared_ptr<IKwSsh1Channel> IKwSsh1ChannelList::CreateChannel(int kind) {
  std::shared_ptr<IKwSsh1Channel> channel(new (std::nothrow) IKwSsh1Channel(kind));
  if (!channel || !channel->wake.valid()) return nullptr;
  std::lock_guard<std::mutex> lock(lock_);
  while (nextId_ == 0 || channels_.count(nextId_)) ++nextId_;
  channel->localId = nextId_++;
  channels_.emplace(channel->localId, channel);
  return channel;
}

std::shared_ptr<IKwSsh1Channel> IKwSsh1ChannelList::FindChannel(uint32_t localId) const {
  std::lock_guard<std::mutex> lock(lock_);
  auto it = channels_.find(localId);
  return it == channels_.end() ? nullptr : it->second;
}

void IKwSsh1ChannelList::RemoveChannel(uint32_t localId) {
  std::shared_ptr<IKwSsh1Channel> removed;
  {
    std::lock_guard<std::mutex> lock(lock_);
    auto it = channels_.find(localId);
    if (it == channels_.end()) return;
    removed = std::move(it->second);
    channels_.erase(it);
  }
  // Released outside the lock: the last reference may free the record.
}

std::vector<std::shared_ptr<IKwSsh1Channel>> IKwSsh1ChannelList::Snapshot() const {
  std::lock_guard<std::mutex> lock(lock_);
  std::vector<std::shared_ptr<IKwSsh1Channel>> all;
  all.reserve(channels_.size());
  for (const auto& [id, channel] : channels_) all.push_back(channel);
  return all;
}

size_t IKwSsh1ChannelList::Count() const {
  std::lock_guard<std::mutex> lock(lock_);
  return channels_.size();
}

}  // namespace qvn
