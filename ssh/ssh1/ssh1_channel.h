#pragma once
// IKwSsh1Channel: one forwarded connection of an SSH1 session, and the
// locked list of a session's channels.
//
// SSH1 has no per-channel flow control: the server sends CHANNEL_DATA as
// fast as it likes. A slow local client keeps the bytes its socket does not
// take in the channel's queue (IKwLocalConnection); once the queue holds
// more than kSsh1ChannelQueueBound, the session thread stops reading the
// gateway and writes the queue out itself as the client takes it, until it
// is below the bound again (the channel's own thread may meanwhile be held
// in a send to a server that waits for us to read).
// TCP back-pressure on the gateway connection is then the flow control, and
// no byte is ever dropped while the local client still reads.
//
// Closing: each side's CHANNEL_CLOSE says it sends nothing more, and the
// other side's CLOSE_CONFIRMATION that it took that in. We send CLOSE when
// the local client has sent all it will; the server's CLOSE is the end of
// its data: once everything before it reached the client, the client's
// socket is shut for writing and the confirmation goes out, while the
// client's own data still flows until it ends. The channel is done when
// both have happened, so a half-closed connection loses nothing in either
// direction.
//
// Ownership: records are held by shared_ptr (ssh/session/channel_table.h).

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>

#include "ssh/session/channel_table.h"
#include "ssh/session/local_connection.h"
#include "ssh/ssh1/ssh1_packet_buffer.h"

namespace qvn {

// Our side's state bits.
inline constexpr uint8_t kSsh1ChannelConfirmed = 0x01;
inline constexpr uint8_t kSsh1ChannelOpenSent = 0x02;
inline constexpr uint8_t kSsh1ChannelCloseSent = 0x04;
inline constexpr uint8_t kSsh1ChannelConfirmationSent = 0x08;
inline constexpr uint8_t kSsh1ChannelRefused = 0x80;
// The server's side.
inline constexpr uint8_t kSsh1PeerCloseReceived = 0x04;

// Queued gateway data above which the session thread pauses its reads.
inline constexpr uint32_t kSsh1ChannelQueueBound = 256 * 1024;

struct IKwSsh1Channel : IKwLocalConnection {
  // 1: a local connection we opened toward the server; 2: one the server
  // opened toward a remote mapping.
  explicit IKwSsh1Channel(int kind);

  uint32_t localId = 0;
  const int kind;
  std::atomic<uint8_t> state{0};
  std::atomic<uint8_t> peerState{0};
  std::atomic<uint32_t> remoteId{0};
  // Outgoing CHANNEL_DATA, built in place by the channel's thread.
  IKwSsh1PacketBuffer packetBuffer;
  // The largest the queue grew (tests check the bound).
  std::atomic<uint32_t> queuePeak{0};

  uint8_t State() const { return state.load(std::memory_order_acquire); }
  uint8_t PeerState() const { return peerState.load(std::memory_order_acquire); }
  // Sets bits and tells whether any of them was clear before.
  bool SetState(uint8_t bits) { return (state.fetch_or(bits) & bits) != bits; }
  bool SetPeerState(uint8_t bits) { return (peerState.fetch_or(bits) & bits) != bits; }
  // The channel no longer takes gateway data into its queue: its local
  // client failed, or its thread ended.
  bool Ended() const { return ended_.load(); }
  void MarkEnded() { ended_.store(true); }

 private:
  std::atomic<bool> ended_{false};
};

class IKwSsh1ChannelList : public IKwChannelTable<IKwSsh1Channel> {
 public:
  // A new record with the next free local id; null when memory or an event
  // cannot be had. `prepare` fills the record before it joins the list,
  // where the session thread may find it by a number the server names.
  std::shared_ptr<IKwSsh1Channel> CreateChannel(int kind,
                                                const std::function<void(IKwSsh1Channel&)>& prepare = nullptr);
};

}  // namespace qvn
