/*
 * Holds fixed texts of the main window as inline constants, so the sources that include it share
 * one definition of each. Plain texts are UTF-16; those with a %d are narrow format strings that
 * take exactly one int, as FormatInt does with kPortErrorFormat.
 */
#pragma once
// The main window's own texts that have no string-table id.

namespace qvn {

inline constexpr char16_t kProductTitle[] = u"QVN (Quorvane)";
inline constexpr char16_t kMainWindowCaption[] = u"QVN | Quorvane";
inline constexpr char16_t kCaptionSeparator[] = u" | ";

// Session display.
inline constexpr char16_t kNotConnected[] = u"Not connected.";
inline constexpr char16_t kRemoteAccessGateway[] = u"Remote Access Gateway";
inline constexpr char16_t kAnyIpOfThisComputer[] = u"(Any IP assigned to this computer)";
inline constexpr char kPortListCaptionFormat[] = "Port Mappings (Active Sessions: %d)";
inline constexpr char16_t kDynamicMappingText[] = u"Proxy Server Mode (SOCKS 4/5)";
// The leading space lets it follow other text directly: port 22 gives " (Port:22)".
inline constexpr char kPortSuffixFormat[] = " (Port:%d)";
inline constexpr char16_t kPortColumnTitle[] = u"Port Number";
inline constexpr char16_t kDescriptionColumnTitle[] = u"Description";

// The login user prompt.
inline constexpr char16_t kLoginPromptCaption[] = u"SSH | QVN (Quorvane)";
inline constexpr char16_t kLoginPromptText[] = u"Please enter your login user ID";
inline constexpr char16_t kLoginUserIdRequired[] = u"Login user ID required.";

// Session control log lines.
inline constexpr char16_t kFileNotFound[] = u"File not found. ";
// Ends in a space because the profile name follows on the same line.
inline constexpr char16_t kReadingProfile[] = u"Reading session configuration file: ";
inline constexpr char16_t kInvalidProfile[] = u"Invalid or corrupted session configuration file.";
inline constexpr char16_t kConnectionFailed[] = u"Connection to remote access gateway failed.";
inline constexpr char16_t kApplyingPortMappings[] = u"Applying port mappings...\r\n";
inline constexpr char16_t kReady[] = u"Ready!";
// The line break puts the system's error text on the line below the port number.
inline constexpr char kPortErrorFormat[] = "[ERROR] Local Port Number: %d\r\n";
inline constexpr char16_t kNoActivePortMappings[] = u"No active port mappings found!";

// The tray tooltip.
inline constexpr char16_t kTrayTipNotConnected[] = u"Not Connected";
inline constexpr char16_t kTrayTipConnecting[] = u"Connecting...";
inline constexpr char16_t kAnyAvailableIp[] = u"(Any available IP)";
// Starts with a line break, so the count gets its own line in the tooltip.
inline constexpr char kActiveSessionsFormat[] = "\n(Active Sessions: %d)";

}  // namespace qvn
