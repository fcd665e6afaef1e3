/*
 * Reads a session profile into a session: listening address, port mappings, gateway, algorithm
 * preferences and automatic login. ReadSessionProfile first presets defaults, then walks the XML
 * from Local to Remote and stops with false at the first required part it lacks, keeping what was
 * already stored. AddPortEntry turns each Port element into a mapping, and ParseBindAddress serves
 * both this reading and outside callers. The session must be fresh, since mappings and flags are
 * added to what it holds.
 */
#include "ssh/settings/session_profile_reader.h"

#include <arpa/inet.h>

#include <string_view>

#include "foundation/byte_string.h"
#include "foundation/gateway_address.h"
#include "foundation/xml_file.h"
#include "foundation/xml_node.h"
#include "platform/code_page.h"
#include "platform/name_resolver.h"
#include "platform/wide_to_int.h"
#include "ssh/session/client_version.h"
#include "ssh/gateway/gateway_session.h"
#include "ssh/settings/ssh2_algorithm_prefs_reader.h"
#include "ssh/settings/stored_password.h"

namespace qvn {

namespace {

constexpr int32_t kHighestPort = 65535;
constexpr int32_t kDefaultSshPort = 22;

// Frees the document whatever way the reading ends.
struct Document {
  IKwXmlNode* root = nullptr;
  ~Document() { FreeXmlDocument(root); }
};

bool IsPort(int32_t port) { return port >= 1 && port <= kHighestPort; }

// An n of -1 takes the text up to its terminating zero; an n of 0 leaves out empty, which a
// DestAddr of ":80" relies on.
void ToAnsi(IKwByteString& out, const char16_t* text, int32_t n = -1) {
  out.Empty();
  if (text && n != 0) out.AssignWide(text, n, CP_ACP);
}

uint32_t ReadBindAddress(const IKwXmlNode& local) {
  uint32_t address = 0;
  // Success is judged by the result and not by the value, because an address of 0 is valid and
  // means any address.
  return ParseBindAddress(local.GetAttribute(u"BindIP", nullptr), &address) ? address : kDefaultBindAddress;
}

// One Port element into the list; false when the entry is dropped.
bool AddPortEntry(const IKwXmlNode& port, IKwPortMappingList& list) {
  int32_t type = port.GetTypeAttribute();
  if (type != 0 && type != 1) return false;
  int32_t local = port.GetIntAttribute(u"Local", 0);
  if (!IsPort(local)) return false;
  // Type 1 needs only the local port: it is stored with no host and destination port 0, and
  // DestAddr is not read.
  if (type == 1) return list.AddMapping(nullptr, local, 0, false) != nullptr;

  const char16_t* dest = port.GetAttribute(u"DestAddr", u"");
  if (!dest || !dest[0]) return false;
  const char16_t* colon = nullptr;
  // Runs to the end to keep the last colon: "intranet:80" splits into "intranet" and 80.
  for (const char16_t* p = dest; *p; ++p)
    if (*p == u':') colon = p;
  // "host:port" splits at the last ":"; a text without one is the port.
  const char16_t* portText = colon ? colon + 1 : dest;
  int32_t destPort = _wtoi(portText);
  if (!IsPort(destPort)) return false;
  IKwByteString host;
  if (colon) ToAnsi(host, dest, int32_t(colon - dest));
  // Both "8080" and ":8080" leave the host empty and so lead to localhost:8080.
  if (host.IsEmpty()) host.AssignCString("localhost");
  return list.AddMapping(host.GetString(), local, destPort, false) != nullptr;
}

}  // namespace

bool ParseBindAddress(const char16_t* text, uint32_t* address) {
  if (!text || !text[0]) return false;
  IKwByteString ansi;
  ToAnsi(ansi, text);
  uint32_t network = 0;
  // All ones reads the same in either byte order, so it can be tested before the conversion.
  if (!ParseIPv4Address(ansi.GetString(), &network) || network == 0xFFFFFFFFu) return false;
  if (address) *address = ntohl(network);
  return true;
}

bool ReadSessionProfile(const IKwProfileDisplay& window, IKwGatewaySession& session, const char16_t* path) {
  // These presets come before the first return, so a profile that fails to load leaves no address,
  // gateway text or login from an earlier one.
  if (window.bindAddress) *window.bindAddress = kDefaultBindAddress;
  if (window.gatewayText) window.gatewayText->FreeBuffer();
  IKwSessionSettings& settings = session.settings;
  IKwConnectionParams& params = settings.connectionParams;
  settings.protocolMode = kProtocolSsh2Only;
  params.port = kDefaultSshPort;
  params.clientId = kClientId;
  params.host.Empty();
  params.ipText.Empty();
  params.user.Empty();
  params.password.Empty();

  // Its destructor frees the tree at every return below; element and attribute pointers must not
  // be kept beyond this function.
  Document doc;
  if (!path || !LoadXmlFile(doc.root, path)) return false;

  IKwXmlNode* local = IKwXmlNode::FindPath(doc.root, u"QuorvaneProfile/Local", nullptr, false);
  if (!local) return false;
  uint32_t bindAddress = ReadBindAddress(*local);
  if (window.bindAddress) *window.bindAddress = bindAddress;

  IKwXmlNode* portMap = IKwXmlNode::FindPath(nullptr, u"PortMap", local, false);
  if (!portMap) return false;
  IKwPortMappingList& mappings = session.localMappings;
  // Set before the Port entries are added, from the address just read or its default.
  mappings.defaultBindAddress = bindAddress;
  if (portMap->GetBoolAttribute(u"UseServerPresetPorts", true)) mappings.flags |= IKwPortMappingList::kUseServerPresetPorts;
  for (IKwXmlNode* child = portMap->firstChild; child; child = child->nextSibling) {
    if (child->name && std::u16string_view(child->name) == u"Port") AddPortEntry(*child, mappings);
  }
  mappings.Reverse();

  IKwXmlNode* remote = IKwXmlNode::FindPath(doc.root, u"QuorvaneProfile/Remote", nullptr, false);
  if (!remote) return false;
  IKwGatewayAddress address;
  IKwGatewayAddress::Parse(remote->GetAttribute(u"Address", u""), address);
  if (address.host.IsEmpty()) return false;
  ToAnsi(params.host, address.host.GetString(), address.host.length);
  if (!address.user.IsEmpty()) ToAnsi(params.user, address.user.GetString(), address.user.length);
  // Without a port text the 22 preset above stands. A number above 65535, such as 70000, refuses
  // the profile and is not cut to 16 bits.
  if (!address.port.IsEmpty()) {
    int32_t port = _wtoi(address.port.GetString());
    if (port > kHighestPort) return false;
    params.port = port > 0 ? port : kDefaultSshPort;
  }

  IKwXmlNode* ssh = IKwXmlNode::FindPath(nullptr, u"SSH", remote, false);
  if (!ssh) return false;
  session.keepAliveSeconds = ssh->GetIntAttribute(u"KeepAliveIdleTime", 0);
  ReadSshAlgorithmPrefs(settings, ssh);

  // AutoLogin is optional, and its absence still gives a usable profile with an empty password.
  if (IKwXmlNode* autoLogin = IKwXmlNode::FindPath(nullptr, u"AutoLogin", remote, false)) {
    if (IKwXmlNode* userId = IKwXmlNode::FindPath(nullptr, u"UserID", autoLogin, false)) {
      const char16_t* user = userId->GetAttribute(u"Send", nullptr);
      // Runs after the gateway address was read, so this name replaces the one in "user@gateway";
      // an empty Send keeps that one.
      if (user && user[0]) ToAnsi(params.user, user);
    }
    if (IKwXmlNode* password = IKwXmlNode::FindPath(nullptr, u"Password", autoLogin, false)) {
      const char16_t* stored = password->GetAttribute(u"Send", nullptr);
      if (stored && stored[0]) DecodeStoredPassword(stored, params.password);
    }
  }
  return true;
}

}  // namespace qvn
