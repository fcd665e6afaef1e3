/*
 * Supplies neutral defaults for a data link, so a derived link overrides just what it supports. A
 * plain link refuses to open and reports itself as neither connected nor running.
 */
#include "ssh/link/link.h"

#include <cstring>

namespace qvn {

IKwLink::~IKwLink() {
  sink_ = nullptr;
  activity_.reset();
}

bool IKwLink::Open(std::unique_ptr<IKwLinkOptions>) { return false; }

void IKwLink::Close(bool) {}

// Claims the full count although the bytes are dropped, so callers see no error.
int32_t IKwLink::Write(const void*, int32_t count) { return count; }

bool IKwLink::SendBreak() { return false; }

void IKwLink::Control(intptr_t, intptr_t, intptr_t, intptr_t) {}

bool IKwLink::IsConnected() const { return false; }

bool IKwLink::IsRunning() const { return false; }

IKwLinkOptions* IKwLink::GetOptions() { return nullptr; }

void IKwLink::GetDescription(IKwWideString&) const {}

void IKwLink::LogSessionClosed() {
  if (noClosingText_ || !sink_) return;
  static const char kClosed[] = "Session closed.";
  sink_->OnText("", 0, kLinkTextLevel);
  sink_->OnText(kClosed, int32_t(std::strlen(kClosed)), kLinkTextLevel);
}

}  // namespace qvn
