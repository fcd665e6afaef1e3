#pragma once
// The program-wide state that the main window and the dialogs share: the
// settings record with the home folder, the options of "options.inx" (the
// Login Agent switch and the proxy server), the look of the property grids
// and the Login Agent's store. One instance lives as long as the program;
// the application registers its settings with the engine (which finds its
// known-hosts and key folders through them) for that time.
//
// User-interface thread only. Sessions share the proxy record they were
// started with (SessionProxy); loading the options again makes a new
// record and never changes one a session holds.

#include <cstdint>
#include <memory>

#include "app/model/login_agent_store.h"
#include "foundation/app_settings.h"
#include "foundation/wide_string.h"
#include "ssh/settings/app_options.h"

namespace qvn {

inline constexpr int32_t kDefaultGridTheme = 6;

class AppContext {
 public:
  AppContext();
  ~AppContext();
  AppContext(const AppContext&) = delete;
  AppContext& operator=(const AppContext&) = delete;

  CAppSettings settings;
  IKwAppOptions options;
  // Paint theme of every property grid of the program.
  int32_t gridTheme = kDefaultGridTheme;
  LoginAgentStore agent;

  // Reads the options file of the current home folder (Login Agent switch,
  // proxy server) and re-applies the cryptographic engine; a box about a
  // provider that cannot be used goes to owner (none at start-up).
  void LoadOptions(void* owner);

  // Requests 700-702 are served only while this is on.
  bool LoginAgentEnabled() const { return (options.optionFlags & kOptionLoginAgent) != 0; }
  void SetLoginAgentEnabled(bool on);

  // The proxy record a new session uses; none for a direct connection.
  std::shared_ptr<const IKwProxySettings> SessionProxy() const { return options.proxySettings; }
};

}  // namespace qvn
