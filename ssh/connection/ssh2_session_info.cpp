/*
 * Builds the session text in two stages: protocol and algorithm sections go straight into the
 * caller's string, while provider lines collect in a second string that is appended last. The
 * overload taking a transport only gathers arguments for the other one, which does the formatting.
 * Outgoing names are labelled local, incoming ones server.
 */
#include "ssh/connection/ssh2_session_info.h"

#include <string>

#include "platform/code_page.h"
#include "ssh/crypto/crypto_engine.h"

namespace qvn {

namespace {

// "name" or "local (local) / server (server)" when the directions differ.
void AppendPair(IKwByteString& text, const std::string& local, const std::string& server) {
  text.Append(local.c_str());
  if (local != server) {
    text.Append(" (local) / ");
    text.Append(server.c_str());
    text.Append(" (server)");
  }
}

// The line break comes first, so the heading before these lines needs none of its own.
void AppendEngineLine(IKwByteString& lines, const char16_t* line) {
  lines.Append("\n");
  lines.AppendWideString(line, GetACP());
  lines.Append("   ");
}

// Each direction's provider line, the incoming one only when it differs.
void AppendEngineLines(IKwByteString& lines, const std::u16string& out, const std::u16string& in) {
  if (!out.empty()) AppendEngineLine(lines, out.c_str());
  if (!in.empty() && in != out) AppendEngineLine(lines, in.c_str());
}

}  // namespace

void BuildSsh2SessionInfoText(IKwByteString& text, const char* serverVersion, const IKwSsh2DirectionNames& out,
                              const IKwSsh2DirectionNames& in) {
  // Earlier content is dropped here, so serverVersion must not point into text. A null version
  // leaves "SSH2 ()".
  text.Empty();
  text.Append("> Protocol :\nSSH2 (");
  if (serverVersion) text.Append(serverVersion);
  text.Append(")   ");
  text.Append("\n> Cipher :\n");
  AppendPair(text, out.cipher, in.cipher);
  text.Append("\n> MAC :\n");
  AppendPair(text, out.mac, in.mac);
  text.Append("\n> Compression :\n");
  AppendPair(text, out.compression, in.compression);

  // Collected apart so that the heading appears only when at least one provider line exists.
  IKwByteString lines;
  if (IKwCryptoProviderRef rng = IKwCryptoEngine::Get(IKwCryptoEngine::kRng)) {
    IKwWideString name;
    // A generator that fails its test or yields no name is left out silently.
    if (IKwCryptoEngine::TestRngProvider(rng) && IKwCryptoEngine::GetProviderName(rng, name)) {
      IKwWideString line(u"RNG: ");
      line.AppendString(name);
      AppendEngineLine(lines, line.GetString());
    }
  }
  // Repeats are dropped only within a pair: a MAC line equal to a cipher line still appears.
  AppendEngineLines(lines, out.cipherEngine, in.cipherEngine);
  AppendEngineLines(lines, out.macEngine, in.macEngine);
  if (!lines.IsEmpty()) {
    text.Append("\n\n[*] Active Cryptographic Engine(s)");
    text.Append(lines.GetString());
  }
}

// The names the transport publishes as keys switch, never the algorithm
// objects: a re-key on the session thread replaces those.
void BuildSsh2SessionInfoText(IKwByteString& text, const IKwSSH_v2_TransportLayer& engine) {
  BuildSsh2SessionInfoText(text, engine.V_S ? engine.V_S->GetString() : nullptr, engine.OutgoingNames(),
                           engine.IncomingNames());
}

}  // namespace qvn
