#pragma once
// ReadSessionProfile: a session profile (".qvn", root "QuorvaneProfile")
// into a fresh session, the way Start uses it:
//
//   <QuorvaneProfile>
//     <Local BindIP="127.0.0.1">
//       <PortMap UseServerPresetPorts="1">
//         <Port Type="0" Local="8080" DestAddr="intranet:80"/>
//         <Port Type="1" Local="1080"/>
//       </PortMap>
//     </Local>
//     <Remote Address="user@gateway:22">
//       <SSH KeepAliveIdleTime="60"> ...algorithm lists... </SSH>
//       <AutoLogin><UserID Send="name"/><Password Send="HEX"/></AutoLogin>
//     </Remote>
//   </QuorvaneProfile>
//
// Local, PortMap, Remote (with a host in its Address) and SSH are required;
// a Port entry that cannot be used is dropped without a word. Ports must lie
// in 1..65535: an entry with another port is dropped, and a gateway port
// outside that range refuses the profile (never a port wrapped onto another).

#include <cstdint>

#include "foundation/wide_string.h"

namespace qvn {

class IKwGatewaySession;

// The two fields of the main window that reading a profile sets: the
// address the mappings listen on (host byte order; 127.0.0.1 until the
// profile gives one, 0 for any address) and the gateway text shown to the
// user (emptied; Start fills it). Either may be absent.
struct IKwProfileDisplay {
  uint32_t* bindAddress = nullptr;
  IKwWideString* gatewayText = nullptr;
};

inline constexpr uint32_t kDefaultBindAddress = 0x7F000001;  // 127.0.0.1

// A BindIP text as profiles are read: true, with the address in host byte
// order, for a dotted IPv4 address (the inet_addr forms); false for an
// absent or empty text, for a text that is not an address, and for
// 255.255.255.255, which profiles have always read as no address (inet_addr
// could not tell it from a failure). The editor shows what this reads.
bool ParseBindAddress(const char16_t* text, uint32_t* address);

// True when the profile at `path` can be used; the session then holds its
// settings. False leaves a half-filled session that the caller deletes
// (and reports "Invalid or corrupted session configuration file.").
bool ReadSessionProfile(const IKwProfileDisplay& window, IKwGatewaySession& session, const char16_t* path);

}  // namespace qvn
