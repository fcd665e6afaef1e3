/*
 * Passes a box to the installed handler or, without one, prints caption and text to standard error
 * as UTF-8.
 */
#include "platform/message_box.h"

#include <atomic>
#include <cstdio>
#include <string>

#include "platform/code_page.h"
#include "platform/message_box_flags.h"

namespace qvn {

namespace {

std::atomic<MessageBoxHandler> g_handler{nullptr};

std::string Utf8(const char16_t* text) {
  if (!text) return {};
  int32_t n = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0);
  if (n <= 0) return {};
  std::string out(size_t(n), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text, -1, out.data(), n);
  // With length -1 the count includes the terminator, which is cut off here: "OK" gives n = 3 and
  // a string of 2.
  out.resize(size_t(n - 1));
  return out;
}

}  // namespace

MessageBoxHandler SetMessageBoxHandler(MessageBoxHandler handler) { return g_handler.exchange(handler); }

int32_t MessageBoxW(void* owner, const char16_t* text, const char16_t* caption, uint32_t style) {
  if (MessageBoxHandler h = g_handler.load()) return h(owner, text, caption, style);
  std::fprintf(stderr, "[%s]\n%s\n", Utf8(caption).c_str(), Utf8(text).c_str());
  return IDOK;
}

}  // namespace qvn
