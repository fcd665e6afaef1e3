#include "ssh/connection/ssh2_channel.h"

#include <new>

namespace qvn {

IKwSsh2Channel::IKwSsh2Channel() : IKwLocalConnection(kChannelWindowSize) {}

uint32_t IKwSsh2Channel::TakeWindowCredit() {
  uint32_t credit = TakeDelivered(kChannelWindowAdjustAt);
  if (credit) localWindowLeft.fetch_add(credit, std::memory_order_acq_rel);
  return credit;
}

bool IKwSsh2Channel::TakeWindow(uint32_t n) {
  uint32_t left = localWindowLeft.load(std::memory_order_acquire);
  do {
    if (n > left) return false;
  } while (!localWindowLeft.compare_exchange_weak(left, left - n, std::memory_order_acq_rel));
  return true;
}

bool IKwSsh2Channel::DropGatewayData(uint32_t n) {
  if (!TakeWindow(n)) return false;
  CountDelivered(n);
  return true;
}

bool IKwSsh2Channel::TakeGatewayData(const uint8_t* data, uint32_t n) {
  // The window bounds what the gateway can have in flight, so the queue
  // (as large as the window) always has room for the rest.
  if (!TakeWindow(n)) return false;
  DeliverToLocal(data, n);
  return true;
}

std::shared_ptr<IKwSsh2Channel> IKwSsh2ChannelList::CreateChannel(
    const std::function<void(IKwSsh2Channel&)>& prepare) {
  std::shared_ptr<IKwSsh2Channel> channel(new (std::nothrow) IKwSsh2Channel());
  if (!channel || !channel->wake.valid()) return nullptr;
  if (prepare) prepare(*channel);
  Add(channel);
  return channel;
}

}  // namespace qvn
