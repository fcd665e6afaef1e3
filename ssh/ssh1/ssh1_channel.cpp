#include "ssh/ssh1/ssh1_channel.h"

#include <new>

#include "ssh/ssh1/ssh1_messages.h"

namespace qvn {

// Room for the bound and one whole packet of data behind it: the session
// thread pauses before it delivers more once the bound is passed.
IKwSsh1Channel::IKwSsh1Channel(int channelKind)
    : IKwLocalConnection(kSsh1ChannelQueueBound + kSsh1MaxPacketLength), kind(channelKind) {}

std::shared_ptr<IKwSsh1Channel> IKwSsh1ChannelList::CreateChannel(
    int kind, const std::function<void(IKwSsh1Channel&)>& prepare) {
  std::shared_ptr<IKwSsh1Channel> channel(new (std::nothrow) IKwSsh1Channel(kind));
  if (!channel || !channel->wake.valid()) return nullptr;
  if (prepare) prepare(*channel);
  Add(channel);
  return channel;
}

}  // namespace qvn
