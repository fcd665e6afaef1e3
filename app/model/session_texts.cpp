/*
 * Builds short display texts from plain values and keeps no state between calls. Eight-bit input
 * passes through FromAnsi and numbers through FormatInt, while addresses arrive in host byte order
 * and go through Dotted. An address of 0 means the listeners are bound to any address, so it is
 * tested for before formatting.
 */
#include "app/model/session_texts.h"

#include <arpa/inet.h>

#include "app/model/main_commands.h"
#include "app/model/main_window_texts.h"
#include "app/model/text_convert.h"
#include "platform/name_resolver.h"

namespace qvn {

namespace {

// Host byte order in, dotted text out.
std::u16string Dotted(uint32_t address) { return FromAnsi(FormatIPv4Address(htonl(address)).c_str()); }

}  // namespace

std::u16string FormatGatewayDisplayText(const char* user, const char* host, int32_t port) {
  // A null user becomes an empty text here, so the "@" is left out; "ann", "gw" and 2222 give
  // "ann@gw (Port:2222)".
  std::u16string text = FromAnsi(user);
  if (!text.empty()) text += u"@";
  text += FromAnsi(host);
  if (port != 22) text += FormatInt(kPortSuffixFormat, port);
  return text;
}

std::u16string FormatBindAddressText(uint32_t boundAddress, const std::vector<std::u16string>& localAddresses) {
  if (boundAddress != 0) return Dotted(boundAddress);
  std::u16string text;
  for (const std::u16string& a : localAddresses) text += a + u"\n";
  // With no local addresses the closing note is the whole text.
  return text + kAnyIpOfThisComputer;
}

std::u16string LocalAccessIpText(uint32_t boundAddress, const std::vector<std::u16string>& localAddresses) {
  if (boundAddress != 0) return Dotted(boundAddress);
  std::u16string text;
  for (const std::u16string& a : localAddresses) text += a + u"\r\n";
  return text;
}

std::u16string LoginPromptText(const std::u16string& target) {
  return std::u16string(kLoginPromptText) + u"\r\nfor '" + target + u"'.";
}

std::u16string PortListCaption(int32_t activeSessions) { return FormatInt(kPortListCaptionFormat, activeSessions); }

// The text is put together locally and tip is written only just before returning true, so after
// false the caller still holds its previous tip.
bool BuildTrayTip(int32_t state, bool haveSession, uint32_t boundAddress, int32_t activeSessions, TrayTip& tip) {
  std::u16string text = std::u16string(kProductTitle) + u"\n";
  switch (state) {
    case kStateIdle:
    case kStateConnecting:
      text += u"(";
      text += state == kStateIdle ? kTrayTipNotConnected : kTrayTipConnecting;
      text += u")";
      tip.text = text;
      tip.icon = kTrayIconIdle;
      return true;
    case kStateConnected:
      if (!haveSession) return false;
      text += StringResource(kAccessPointGroupId) + u"\n" + StringResource(kAddressItemId) + u": ";
      text += boundAddress != 0 ? Dotted(boundAddress) : std::u16string(kAnyAvailableIp);
      // The count is added only from 1 upwards; with no active session the address ends the text.
      if (activeSessions >= 1) text += FormatInt(kActiveSessionsFormat, activeSessions);
      tip.text = text;
      tip.icon = kTrayIconConnected;
      return true;
    default:
      return false;
  }
}

}  // namespace qvn
