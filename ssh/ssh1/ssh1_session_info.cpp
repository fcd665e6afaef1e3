/*
 * Rebuilds the whole text on each call from the engine's current state; a null server version or
 * cipher name just leaves its place blank.
 */
#include "ssh/ssh1/ssh1_session_info.h"

#include <cstdio>

#include "platform/code_page.h"
#include "ssh/crypto/crypto_engine.h"
#include "ssh/ssh1/ssh1_transport.h"

namespace qvn {

void BuildSsh1SessionInfoText(IKwByteString& text, const char* serverVersion, const IKwSSH_v1& engine) {
  text.Empty();
  text.Append("> Protocol :\nSSH1 (");
  if (serverVersion) text.Append(serverVersion);
  text.Append(")\n> Cipher :\n");
  if (const char* cipher = engine.CipherName()) text.Append(cipher);
  text.Append("\n> Compression Level :\n");
  const IKwSsh1Prefs* prefs = engine.Prefs();
  // A preferred level counts only while compression is active: level 6 without it still shows as 0
  // (disabled).
  if (prefs && prefs->compressionLevel != 0 && engine.CompressionActive()) {
    char level[8];
    std::snprintf(level, sizeof(level), "%u", unsigned(prefs->compressionLevel));
    text.Append(level);
  } else {
    text.Append("0 (disabled)");
  }
  // Without a provider that passes its test and has a name, the text ends after the compression
  // level.
  if (IKwCryptoProviderRef rng = IKwCryptoEngine::Get(IKwCryptoEngine::kRng)) {
    IKwWideString name;
    if (IKwCryptoEngine::TestRngProvider(rng) && IKwCryptoEngine::GetProviderName(rng, name)) {
      text.Append("\n\n[*] Active Cryptographic Engine(s)\nRNG: ");
      text.AppendWideString(name.GetString(), GetACP());
      text.Append("   ");
    }
  }
}

}  // namespace qvn
