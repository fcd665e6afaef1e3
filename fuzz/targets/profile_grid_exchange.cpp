// A session profile of any content through the profile editor: loaded into
// the editor's grid and mapping list and saved back unchanged. Properties:
// when the session could use the original, it reads the saved file exactly
// as it read the original (host,
// port, user, password, bind address, flags, mappings in the order the
// editor keeps, algorithm preferences, key-file names, keep-alive); the
// saved file reads back as the tree it was written from; and loading and
// saving it again changes none of its bytes.
//
// Key-file names the editor itself shows as defaults ("<none>", "(Not
// Used)") are compared as empty: the editor writes its defaults as an empty
// attribute.

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "app/model/memory_grid.h"
#include "app/model/port_map_list.h"
#include "app/model/profile_file.h"
#include "app/model/profile_grid.h"
#include "fuzz/support/fuzz_check.h"
#include "fuzz/support/input_file.h"
#include "fuzz/support/saved_xml.h"
#include "ssh/gateway/gateway_session.h"
#include "ssh/settings/session_profile_reader.h"
#include "ssh/session/port_mapping.h"

using namespace qvn;

namespace {

struct Session {
  IKwGatewaySession session;
  uint32_t bind = 0;
  bool ok = false;
  explicit Session(const char16_t* path) { ok = ReadSessionProfile(IKwProfileDisplay{&bind, nullptr}, session, path); }
};

bool SameText(const char* a, const char* b) { return std::strcmp(a ? a : "", b ? b : "") == 0; }

bool SameKeyName(const IKwWideString& a, const IKwWideString& b) {
  auto shown = [](const IKwWideString& t) {
    std::u16string s(t.GetString(), size_t(t.length));
    return s == u"<none>" || s == u"(Not Used)" ? std::u16string() : s;
  };
  return shown(a) == shown(b);
}

// The mappings by local port, mappings of one port in list order: the
// editor keeps its list sorted that way.
std::vector<const IKwPortMapping*> ByLocalPort(const IKwPortMappingList& list) {
  std::vector<const IKwPortMapping*> out;
  for (const IKwPortMapping* m = list.first; m; m = m->next) out.push_back(m);
  std::stable_sort(out.begin(), out.end(),
                   [](const IKwPortMapping* a, const IKwPortMapping* b) { return a->localPort < b->localPort; });
  return out;
}

bool SameSession(const Session& x, const Session& y) {
  // Saving creates the elements a session needs, so a profile the session
  // refused may be usable afterwards; one it read must read the same.
  if (!x.ok) return true;
  if (!y.ok) return false;
  const IKwConnectionParams& a = x.session.settings.connectionParams;
  const IKwConnectionParams& b = y.session.settings.connectionParams;
  if (!SameText(a.host.GetString(), b.host.GetString()) || a.port != b.port ||
      !SameText(a.user.GetString(), b.user.GetString()) || !SameText(a.password.GetString(), b.password.GetString()))
    return false;
  if (x.bind != y.bind || x.session.localMappings.flags != y.session.localMappings.flags) return false;
  std::vector<const IKwPortMapping*> mx = ByLocalPort(x.session.localMappings);
  std::vector<const IKwPortMapping*> my = ByLocalPort(y.session.localMappings);
  if (mx.size() != my.size()) return false;
  for (size_t i = 0; i < mx.size(); ++i) {
    if (mx[i]->localPort != my[i]->localPort || mx[i]->destinationPort != my[i]->destinationPort ||
        !SameText(mx[i]->destinationHost, my[i]->destinationHost) ||
        (mx[i]->destinationHost == nullptr) != (my[i]->destinationHost == nullptr))
      return false;
  }
  const IKwSsh2AlgorithmPrefs& p = x.session.settings.ssh2Prefs;
  const IKwSsh2AlgorithmPrefs& q = y.session.settings.ssh2Prefs;
  if (std::memcmp(p.userAuth, q.userAuth, sizeof p.userAuth) || std::memcmp(p.cipher, q.cipher, sizeof p.cipher) ||
      std::memcmp(p.mac, q.mac, sizeof p.mac) || std::memcmp(p.keyExchange, q.keyExchange, sizeof p.keyExchange) ||
      std::memcmp(p.hostKey, q.hostKey, sizeof p.hostKey) ||
      std::memcmp(p.compression, q.compression, sizeof p.compression))
    return false;
  if (!SameKeyName(p.publicKeyFile, q.publicKeyFile) || !SameKeyName(p.hostBasedKeyFile, q.hostBasedKeyFile))
    return false;
  return std::max(x.session.keepAliveSeconds, 0) == std::max(y.session.keepAliveSeconds, 0);
}

std::string ReadAll(const std::string& path) {
  std::string bytes;
  FILE* f = std::fopen(path.c_str(), "rb");
  FUZZ_CHECK(f);
  char buffer[4096];
  size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) bytes.append(buffer, n);
  std::fclose(f);
  return bytes;
}

void LoadAndSave(const char16_t* path) {
  MemoryGrid grid;
  PortMapList ports;
  BuildProfileMemoryGrid(grid, {u"127.0.0.1", u"10.0.0.1"});
  ProfileFile file(path);
  FUZZ_CHECK(file.Load(&grid, &ports) == ProfileReadStatus::kRead);
  FUZZ_CHECK(file.Save(&grid, &ports));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // The stored-password pass phrase comes from the user's store: keep it
  // inside the process's own folder.
  static fuzz::InputFile file("profile.qvn");
  static bool configured = [] {
    std::string folder = file.nativePath().substr(0, file.nativePath().rfind('/'));
    return setenv("XDG_CONFIG_HOME", folder.c_str(), 1) == 0;
  }();
  (void)configured;
  file.Write(data, size);
  Session original(file.path());
  LoadAndSave(file.path());
  FUZZ_CHECK(fuzz::RereadsAsWritten(file.nativePath()));
  Session saved(file.path());
  FUZZ_CHECK(SameSession(original, saved));

  std::string once = ReadAll(file.nativePath());
  LoadAndSave(file.path());
  std::string twice = ReadAll(file.nativePath());
  FUZZ_CHECK(once == twice);
  return 0;
}
