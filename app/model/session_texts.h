#pragma once
// The small texts the main window shows about a session: the gateway, the
// local access address, the login user prompt, the port list's caption
// and the tray icon's tooltip.

#include <cstdint>
#include <string>
#include <vector>

namespace qvn {

// user + "@" (when there is a user) + host, and " (Port:%d)" unless the
// port is 22. user and host are 8-bit ANSI texts.
std::u16string FormatGatewayDisplayText(const char* user, const char* host, int32_t port);

// The address the listeners bound, dotted; for "any address" every local
// address (each followed by a line feed) and then the note that any of
// them will do.
std::u16string FormatBindAddressText(uint32_t boundAddress, const std::vector<std::u16string>& localAddresses);
// What "Copy Local Access IP" copies: the dotted address, or for "any
// address" every local address followed by "\r\n".
std::u16string LocalAccessIpText(uint32_t boundAddress, const std::vector<std::u16string>& localAddresses);

// "Please enter your login user ID\r\nfor 'target'."
std::u16string LoginPromptText(const std::u16string& target);

// "Port Mappings (Active Sessions: n)".
std::u16string PortListCaption(int32_t activeSessions);

struct TrayTip {
  std::u16string text;
  int32_t icon = 0;
};
// The tooltip and icon of a state; false while stopping (tip and icon
// stay as they are).
bool BuildTrayTip(int32_t state, bool haveSession, uint32_t boundAddress, int32_t activeSessions, TrayTip& tip);

}  // namespace qvn
