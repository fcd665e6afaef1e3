// The driver of one key exchange: our KEXINIT, the negotiation against the
// server's, the run of the key-exchange method, NEWKEYS in both directions
// and the switch to the new keys.

#include <memory>

#include "ssh/codec/ascii_name.h"
#include "ssh/crypto/crypto_engine.h"
#include "ssh/algorithms/ssh2_algorithm_names.h"
#include "ssh/connection/ssh2_cli.h"
#include "ssh/transport/ssh2_message_numbers.h"
#include "ssh/kex/ssh2_kexinit.h"
#include "ssh/kex/ssh2_key_exchange.h"
#include "ssh/kex/ssh2_key_set.h"
#include "ssh/algorithms/ssh_name_list.h"

namespace qvn {

namespace {

IKwSsh2KeySet& PendingKeySet(std::shared_ptr<IKwSsh2KeySet>& pending) {
  if (!pending) pending = std::make_shared<IKwSsh2KeySet>();
  return *pending;
}

// A chosen compression name: "none" makes no object, so the slot stays
// empty; false when the name has no object.
bool MakeCompression(const char* name, bool outgoing, std::unique_ptr<IKwSSH_v2_Compression>& slot) {
  if (!name) return false;
  if (EqualsAsciiNoCase(name, "none")) return true;
  slot = CreateCompression(name, outgoing);
  return slot != nullptr;
}

}  // namespace

bool IKwSSH_v2_TransportLayer::SendKexInit(const IKwSsh2AlgorithmPrefs& prefs) {
  uint8_t cookie[kKexInitCookieLength];
  if (GenerateRandomBytes(int32_t(sizeof(cookie)), cookie) != int32_t(sizeof(cookie))) return false;
  IKwSsh2KeySet& keySet = PendingKeySet(pendingKeySet);
  BuildKexInitPayload(prefs, cookie, keySet.I_C);
  return SendPayload(keySet.I_C.Bytes(), size_t(keySet.I_C.length));
}

bool IKwSSH_v2_TransportLayer::NegotiateAlgorithms(const IKwSsh2KexInitLists& lists,
                                                   const IKwSsh2AlgorithmPrefs& prefs) {
  IKwSsh2KeySet& keySet = PendingKeySet(pendingKeySet);
  // Each chosen name goes to its factory; a factory that cannot make it
  // ends the negotiation without trying the next name.
  const char* name = ChooseAlgorithm(int(sizeof(prefs.hostKey)), prefs.hostKey, kAlgorithmGroupHostKey, lists.hostKey);
  if (!name || !(keySet.hostKey = CreateHostKey(name))) return false;

  const int ciphers = int(sizeof(prefs.cipher));
  name = ChooseAlgorithm(ciphers, prefs.cipher, kAlgorithmGroupCipher, lists.cipherOut);
  if (!name || !(keySet.outgoing.cipher = CreateCipher(name))) return false;
  name = ChooseAlgorithm(ciphers, prefs.cipher, kAlgorithmGroupCipher, lists.cipherIn);
  if (!name || !(keySet.incoming.cipher = CreateCipher(name))) return false;

  const int macs = int(sizeof(prefs.mac));
  name = ChooseAlgorithm(macs, prefs.mac, kAlgorithmGroupMac, lists.macOut);
  if (!name || !(keySet.outgoing.mac = CreateMac(name))) return false;
  name = ChooseAlgorithm(macs, prefs.mac, kAlgorithmGroupMac, lists.macIn);
  if (!name || !(keySet.incoming.mac = CreateMac(name))) return false;

  const int compressions = int(sizeof(prefs.compression));
  if (!MakeCompression(ChooseAlgorithm(compressions, prefs.compression, kAlgorithmGroupCompression,
                                       lists.compressionOut),
                       true, keySet.outgoing.compression))
    return false;
  if (!MakeCompression(ChooseAlgorithm(compressions, prefs.compression, kAlgorithmGroupCompression,
                                       lists.compressionIn),
                       false, keySet.incoming.compression))
    return false;

  // The server started this exchange: our KEXINIT answers it now.
  if (keySet.I_C.IsEmpty()) return SendKexInit(prefs);
  return true;
}

void IKwSSH_v2_TransportLayer::ActivateNewKeys() {
  std::shared_ptr<IKwSsh2KeySet> keySet = std::move(pendingKeySet);
  if (!keySet) return;
  if (sessionId.IsEmpty()) sessionId = std::move(keySet->sessionId);
  hostKey = std::move(keySet->hostKey);
  ActivateIncomingKeys(std::move(keySet->incoming));
  keySet->Free();
}

bool IKwSSH_v2_CLI::ProcessPeerKexInit(const uint8_t* payload, int32_t length) {
  if (!prefs || !payload || length <= 0) return false;
  std::shared_ptr<IKwSsh2KeySet> keySet = pendingKeySet;
  if (!keySet) keySet = pendingKeySet = std::make_shared<IKwSsh2KeySet>();
  // The payload lies in the receive buffer, which the next read reuses.
  keySet->I_S.Release();
  keySet->I_S.AppendBytes(payload, length);

  IKwSsh2KexInitLists lists;
  if (!ParseKexInitLists(keySet->I_S.Bytes(), size_t(keySet->I_S.length), lists)) return false;
  const char* method =
      ChooseAlgorithm(int(sizeof(prefs->keyExchange)), prefs->keyExchange, kAlgorithmGroupKeyExchange,
                      lists.keyExchange);
  std::unique_ptr<IKwSSH_v2_KeyExchange> kex = method ? CreateKeyExchange(method) : nullptr;
  if (!kex || !NegotiateAlgorithms(lists, *prefs)) return false;

  IKwKexMessageExchange exchange = [this](IKwSsh2PacketBuffer* packet, std::initializer_list<uint8_t> replies,
                                          const uint8_t** reply, int32_t* replyLength) {
    return ExchangeKexMessage(packet, replies, reply, replyLength);
  };
  return kex->Run(*this, *keySet, nullptr, exchange) == 1;
}

bool IKwSSH_v2_CLI::RunKeyExchange(const uint8_t* payload, int32_t length) {
  if (Flags() & kSsh2KexRunning) return true;
  // From here on, packets other than transport and key-exchange messages
  // are held back until our NEWKEYS is out, and channel senders wait.
  BeginKeyExchange();
  bool ok = ProcessPeerKexInit(payload, length) && pendingKeySet &&
            SendNewKeys(std::move(pendingKeySet->outgoing));
  while (ok) {
    const uint8_t* message = nullptr;
    int32_t n = 0;
    if (!ReadPacket(&message, &n)) {
      ok = false;
    } else if (n > 0 && message[0] == kMsgNewKeys) {
      ActivateNewKeys();
      break;
    } else if (n > 0 && !DispatchMessage(message, n)) {
      ok = false;
    }
  }
  // A failed exchange leaves no keys both sides agree on: nothing more may
  // go out, and held senders must find the connection closed.
  if (!ok) Close();
  EndKeyExchange();
  return ok;
}

bool IKwSSH_v2_CLI::RunInitialKeyExchange() {
  if (!prefs) return false;
  const uint8_t* payload = nullptr;
  int32_t length = 0;
  do {
    if (!ReadPacket(&payload, &length)) return false;
  } while (length <= 0 || payload[0] != kMsgKexInit);
  // Nothing is read in between, so the payload stays valid.
  if (!SendKexInit(*prefs)) return false;
  return RunKeyExchange(payload, length);
}

}  // namespace qvn
