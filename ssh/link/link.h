#pragma once
// IKwLink: an abstract data link. It is opened with options, reports status,
// texts and received bytes to a sink, and takes bytes to send. The modem link
// (modem_link.h) is the one implementation.
//
// The sink is called from the link's own threads (see the implementation
// for which call comes from which); it must be safe to call from several
// threads and must not destroy the link from inside a call.

#include <atomic>
#include <cstdint>
#include <memory>

#include "foundation/wide_string.h"

namespace qvn {

// Status words of IKwLinkSink::OnStatus; the numbers are those of the
// session events (session_callback.h).
inline constexpr int32_t kLinkStatusConnection = 150;  // with kLinkRemoteConnected
inline constexpr int32_t kLinkStatusSession = 100;     // with kLinkSession*
inline constexpr int32_t kLinkRemoteConnected = 11;
inline constexpr int32_t kLinkSessionUp = 10;
inline constexpr int32_t kLinkSessionClosing = 11;
inline constexpr int32_t kLinkSessionClosed = 12;  // flag 1
// Every text of a link comes with this level.
inline constexpr int32_t kLinkTextLevel = 3;

class IKwLinkSink {
 public:
  virtual ~IKwLinkSink() = default;
  // Bytes received from the far side.
  virtual void OnData(const uint8_t* bytes, int32_t count) = 0;
  // One line for the log (8-bit, not terminated at `length`).
  virtual void OnText(const char* text, int32_t length, int32_t level) = 0;
  virtual void OnStatus(int32_t type, int32_t code, int32_t flag) = 0;
};

// Base of the options a link is opened with; an opened link owns them.
class IKwLinkOptions {
 public:
  virtual ~IKwLinkOptions() = default;
};

// Traffic counts for a caller that wants them; none is created in this
// program, and the link counts only when one is attached.
struct IKwLinkActivityCounters {
  std::atomic<uint32_t> outgoing{0};  // writes and BREAKs
  std::atomic<uint32_t> incoming{0};  // reads that brought bytes
};

class IKwLink {
 public:
  IKwLink() = default;
  // Clears the sink and frees the activity record.
  virtual ~IKwLink();
  IKwLink(const IKwLink&) = delete;
  IKwLink& operator=(const IKwLink&) = delete;

  // The base implementations do nothing useful.
  virtual bool Open(std::unique_ptr<IKwLinkOptions> options);
  virtual void Close(bool quiet);
  // Bytes written, or -1.
  virtual int32_t Write(const void* bytes, int32_t count);
  virtual bool SendBreak();
  virtual void Control(intptr_t a, intptr_t b, intptr_t c, intptr_t d);
  virtual bool IsConnected() const;
  virtual bool IsRunning() const;
  virtual IKwLinkOptions* GetOptions();
  virtual void GetDescription(IKwWideString& out) const;

  // Set before Open; the sink is not owned.
  void SetSink(IKwLinkSink* sink) { sink_ = sink; }
  // When set, no "Session closed." text is written at the end.
  void SetNoClosingText(bool on) { noClosingText_ = on; }
  void AttachActivityCounters(std::unique_ptr<IKwLinkActivityCounters> counters) {
    activity_ = std::move(counters);
  }
  IKwLinkActivityCounters* ActivityCounters() const { return activity_.get(); }

 protected:
  // An empty line and "Session closed.", unless the no-closing-text flag is set.
  void LogSessionClosed();

  IKwLinkSink* sink_ = nullptr;
  // When set, no status is reported at the end.
  std::atomic<bool> quiet_{false};
  std::atomic<bool> noClosingText_{false};
  std::unique_ptr<IKwLinkActivityCounters> activity_;
};

}  // namespace qvn
