// The server's SMSG_PUBLIC_KEY and what the client builds from it: the
// parse (every field inside the message), the two RSA keys, the session
// id, the cipher and authentication choices against the masks, and the
// session key enciphered under both keys for CMSG_SESSION_KEY. Any message
// is refused or gives a session key of exactly the longer modulus' size.
//
// Input: the data of SMSG_PUBLIC_KEY (after its message number), then, if
// the parse leaves bytes, nothing else is read from them.

#include <openssl/rsa.h>

#include <algorithm>
#include <cstring>

#include "fuzz/support/fuzz_check.h"
#include "ssh/crypto/rsa_key.h"
#include "ssh/session/ssh1_prefs.h"
#include "ssh/ssh1/ssh1_session_key.h"

using namespace qvn;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Ssh1PublicKeyMessage message;
  if (!ParseSsh1PublicKeyMessage(data, size, message)) return 0;
  for (const KeyComponent* c : {&message.serverE, &message.serverN, &message.hostE, &message.hostN}) {
    FUZZ_CHECK(!c->data || (c->data >= data && c->data + c->length <= data + size));
  }

  uint8_t ciphers[3] = {kSsh1CipherBlowfish, kSsh1Cipher3Des, kSsh1CipherDes};
  const uint8_t chosen = ChooseSsh1Cipher(ciphers, message.cipherMask);
  FUZZ_CHECK(chosen == 0 || (chosen == ciphers[0] && (message.cipherMask & (1u << chosen))));
  uint8_t methods[2] = {kSsh1AuthPassword, kSsh1AuthRsa};
  FilterSsh1AuthOrder(methods, message.authMask);
  for (uint8_t m : methods) FUZZ_CHECK(m == 0 || (message.authMask & (1u << m)));

  if (!message.hostN.HasBytes() || !message.hostE.HasBytes() || !message.serverN.HasBytes() ||
      !message.serverE.HasBytes())
    return 0;
  RsaPtr host = CreateRsaPublicKey(message.hostN, message.hostE);
  RsaPtr server = CreateRsaPublicKey(message.serverN, message.serverE);
  FUZZ_CHECK(host && server);
  uint8_t sessionId[16];
  if (!ComputeSsh1SessionId(host.get(), server.get(), message.cookie, sessionId)) {
    FUZZ_CHECK(!IsUsableSsh1Key(host.get()) || !IsUsableSsh1Key(server.get()));
    return 0;
  }
  uint8_t sessionKey[32];
  std::memset(sessionKey, 0x6B, sizeof(sessionKey));
  IKwByteString out;
  if (EncryptSsh1SessionKey(host.get(), server.get(), sessionKey, sessionId, out)) {
    FUZZ_CHECK(out.length == std::max(RSA_size(host.get()), RSA_size(server.get())));
  } else {
    FUZZ_CHECK(out.length == 0);
  }
  return 0;
}
