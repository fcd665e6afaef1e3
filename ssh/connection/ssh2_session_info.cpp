#include "ssh/connection/ssh2_session_info.h"

#include <cstring>

#include "platform/code_page.h"
#include "ssh/crypto/crypto_engine.h"

namespace qvn {

namespace {

const char* NameOr(const char* name) { return name ? name : "none"; }

template <class T>
const char* NameOf(const std::unique_ptr<T>& object) {
  return object ? NameOr(object->GetName()) : "none";
}

// "name" or "local (local) / server (server)" when the directions differ.
void AppendPair(IKwByteString& text, const char* local, const char* server) {
  text.Append(local);
  if (std::strcmp(local, server) != 0) {
    text.Append(" (local) / ");
    text.Append(server);
    text.Append(" (server)");
  }
}

void AppendEngineLine(IKwByteString& lines, const IKwWideString& line) {
  lines.Append("\n");
  lines.AppendWideString(line.GetString(), GetACP());
  lines.Append("   ");
}

}  // namespace

void BuildSsh2SessionInfoText(IKwByteString& text, const IKwSSH_v2_TransportLayer& engine) {
  const IKwSsh2DirectionKeys& out = engine.Outgoing();
  const IKwSsh2DirectionKeys& in = engine.Incoming();
  text.Empty();
  text.Append("> Protocol :\nSSH2 (");
  if (engine.V_S) text.Append(engine.V_S->GetString());
  text.Append(")   ");
  text.Append("\n> Cipher :\n");
  AppendPair(text, NameOf(out.cipher), NameOf(in.cipher));
  text.Append("\n> MAC :\n");
  AppendPair(text, NameOf(out.mac), NameOf(in.mac));
  text.Append("\n> Compression :\n");
  AppendPair(text, NameOf(out.compression), NameOf(in.compression));

  IKwByteString lines;
  if (IKwCryptoProviderRef rng = IKwCryptoEngine::Get(IKwCryptoEngine::kRng)) {
    IKwWideString name;
    if (IKwCryptoEngine::TestRngProvider(rng) && IKwCryptoEngine::GetProviderName(rng, name)) {
      IKwWideString line(u"RNG: ");
      line.AppendString(name);
      AppendEngineLine(lines, line);
    }
  }
  IKwWideString outCipher, inCipher, outMac, inMac;
  bool hasOutCipher = DescribeCipherEngine(out.cipher.get(), outCipher);
  bool hasInCipher = DescribeCipherEngine(in.cipher.get(), inCipher);
  if (hasOutCipher) AppendEngineLine(lines, outCipher);
  if (hasInCipher && (!hasOutCipher || std::u16string(inCipher.GetString()) != outCipher.GetString()))
    AppendEngineLine(lines, inCipher);
  bool hasOutMac = DescribeMacEngine(out.mac.get(), outMac);
  bool hasInMac = DescribeMacEngine(in.mac.get(), inMac);
  if (hasOutMac) AppendEngineLine(lines, outMac);
  if (hasInMac && (!hasOutMac || std::u16string(inMac.GetString()) != outMac.GetString()))
    AppendEngineLine(lines, inMac);
  if (!lines.IsEmpty()) {
    text.Append("\n\n[*] Active Cryptographic Engine(s)");
    text.Append(lines.GetString());
  }
}

}  // namespace qvn
