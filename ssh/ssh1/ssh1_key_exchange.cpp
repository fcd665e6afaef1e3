// The session-key exchange of the SSH1 client: the server's public keys,
// the host-key check, the session key sent under both keys, and the switch
// to the bulk cipher.

#include <cstdio>
#include <cstring>
#include <new>

#include "platform/message_box_flags.h"
#include "platform/secure_wipe.h"
#include "ssh/codec/ssh_writer.h"
#include "ssh/crypto/crypto_engine.h"
#include "ssh/crypto/rsa_key.h"
#include "ssh/session/session_callback.h"
#include "ssh/ssh1/ssh1_message_box.h"
#include "ssh/ssh1/ssh1_messages.h"
#include "ssh/ssh1/ssh1_session_key.h"
#include "ssh/ssh1/ssh1_transport.h"

namespace qvn {

namespace {

constexpr char kSmallKeyQuestion[] =
    "> Host Key Size: %d bits\n> Server Key Size: %d bits\n\nThe recommended size of the host key is 1024 bits, "
    "and 768 bits for the server key. The minimum size is 512 bits for the smaller key.\n\nAre you sure you want "
    "to continue connecting?\n";
constexpr char kSmallKeyCaption[] = "Confirm | SSH1 Server Host Authentication";
constexpr char kSmallKeyRefused[] = "Too small server/host key (Host Key Size: %d bits, Server Key Size: %d bits).";

// Gives 0 for a missing key or modulus, so the result can go straight into a message.
int ModulusBits(const RSA* key) { return key && RSA_get0_n(key) ? BN_num_bits(RSA_get0_n(key)) : 0; }

}  // namespace

// Passes without a question when both keys reach kSsh1SmallKeyBits. Otherwise the user decides,
// and any answer but Yes, including an unanswered box, disconnects.
bool IKwSSH_v1::AskAboutSmallKeys(int hostBits, int serverBits) {
  if (hostBits >= kSsh1SmallKeyBits && serverBits >= kSsh1SmallKeyBits) return true;
  // Each %d takes two characters of the format and prints at most 11, so two numbers add at most
  // 18 and the 32 spare bytes suffice.
  char text[sizeof(kSmallKeyQuestion) + 32];
  std::snprintf(text, sizeof(text), kSmallKeyQuestion, hostBits, serverBits);
  if (ShowSsh1MessageBox(text, kSmallKeyCaption, MB_YESNO | MB_ICONEXCLAMATION, this) == IDYES) return true;
  char refused[sizeof(kSmallKeyRefused) + 32];
  std::snprintf(refused, sizeof(refused), kSmallKeyRefused, hostBits, serverBits);
  Disconnect(refused, -1);
  return false;
}

// Sends the session key enciphered under both RSA keys, with the chosen cipher number and the
// server's cookie returned unchanged. It needs sessionId_ and sessionKey_ filled in and
// cipherOrder[0] settled beforehand.
bool IKwSSH_v1::SendSessionKey(const Ssh1PublicKeyMessage& message, const RSA* hostRsa, const RSA* serverRsa) {
  IKwByteString encrypted;
  if (!EncryptSsh1SessionKey(hostRsa, serverRsa, sessionKey_, sessionId_, encrypted)) {
    char text[160];
    std::snprintf(text, sizeof(text),
                  "The server's keys cannot carry the session key (Host Key Size: %d bits, Server Key Size: %d bits).",
                  ModulusBits(hostRsa), ModulusBits(serverRsa));
    Disconnect(text, kEventError);
    return false;
  }
  IKwByteString data;
  SshWriter w(data);
  w.PutByte(prefs_->cipherOrder[0]);
  w.PutBytes(message.cookie, sizeof(message.cookie));
  // An SSH1 multiple-precision integer starts with its size in bits as two bytes, high byte first:
  // 128 bytes make 1024 bits, sent as 04 00.
  const uint32_t bits = uint32_t(encrypted.length) * 8;
  w.PutByte(uint8_t(bits >> 8));
  w.PutByte(uint8_t(bits));
  w.PutBytes(encrypted.Bytes(), size_t(encrypted.length));
  w.PutUint32(0);  // protocol flags: none
  return SendMessage(kSsh1CmsgSessionKey, data.Bytes(), size_t(data.length));
}

// The swap happens under sendLock_, so it cannot fall in the middle of work done under that lock.
// The stored name is a string literal of the cipher class and stays valid after the cipher object
// is gone.
void IKwSSH_v1::UseCipher(std::unique_ptr<IKwSSH_v1_Cipher> cipher) {
  std::lock_guard<std::mutex> lock(sendLock_);
  cipherName_.store(cipher ? cipher->GetName() : nullptr);
  cipher_ = std::move(cipher);
}

// Runs the whole exchange in an order that matters: the host key is checked before a session key
// is made, and the cipher is ready before the key is sent. A false return at any step ends the
// handshake.
bool IKwSSH_v1::ExchangeSessionKey() {
  if (!prefs_) return false;
  int32_t length = 0;
  const uint8_t* payload = nullptr;
  if (!WaitForMessage(&length, &payload, kSsh1SmsgPublicKey)) return false;
  Ssh1PublicKeyMessage message;
  // The first payload byte is the message number, so parsing starts one byte in.
  if (!ParseSsh1PublicKeyMessage(payload + 1, size_t(length) - 1, message)) {
    Disconnect("Received a malformed public key message.", kEventError);
    return false;
  }
  // A missing modulus or exponent leaves the pointer null; for the host key, VerifyHostKey turns
  // that into a disconnect.
  RsaPtr host = message.hostN.HasBytes() && message.hostE.HasBytes()
                    ? CreateRsaPublicKey(message.hostN, message.hostE)
                    : nullptr;
  RsaPtr server = message.serverN.HasBytes() && message.serverE.HasBytes()
                      ? CreateRsaPublicKey(message.serverN, message.serverE)
                      : nullptr;
  if (!VerifyHostKey(host.get())) return false;
  if (!IsUsableSsh1Key(host.get()) || !IsUsableSsh1Key(server.get()) ||
      !ComputeSsh1SessionId(host.get(), server.get(), message.cookie, sessionId_)) {
    Disconnect("The server's public keys cannot be used.", kEventError);
    return false;
  }
  // A short count is a failure too, and whatever was written is wiped so that no partly random key
  // remains.
  if (GenerateRandomBytes(int32_t(sizeof(sessionKey_)), sessionKey_) != int32_t(sizeof(sessionKey_))) {
    SecureWipe(sessionKey_, sizeof(sessionKey_));
    Disconnect("No random bytes for the session key.", kEventError);
    return false;
  }
  // This must come before cipherOrder[0] is read, both for creating the cipher and for the number
  // put in the session key message.
  if (!ChooseSsh1Cipher(prefs_->cipherOrder, message.cipherMask)) {
    Disconnect("The server supports none of the session's SSH1 ciphers (des, 3des, blowfish).", kEventError);
    return false;
  }
  FilterSsh1AuthOrder(prefs_->authOrder, message.authMask);
  std::unique_ptr<IKwSSH_v1_Cipher> cipher = CreateSsh1Cipher(Ssh1CipherName(prefs_->cipherOrder[0]));
  if (!cipher || !cipher->SetKey(sessionKey_)) {
    Disconnect("The session's cipher cannot be set up.", kEventError);
    return false;
  }
  // The sizes are taken now because the server key is released before the question about small
  // keys is asked.
  const int hostBits = ModulusBits(host.get()), serverBits = ModulusBits(server.get());
  if (!SendSessionKey(message, host.get(), server.get())) return false;
  server.reset();
  // The switch comes after the session key message, which the server must read before it knows the
  // key, and before the wait, because its success reply already comes enciphered.
  UseCipher(std::move(cipher));
  if (!WaitForMessage(&length, &payload, kSsh1SmsgSuccess)) return false;
  // Asked only once the server has confirmed the key, so a refusal here closes a connection that
  // is already enciphered.
  if (!AskAboutSmallKeys(hostBits, serverBits)) return false;
  // The host key is kept only when every step has succeeded; on an earlier return it is freed with
  // the local pointer.
  hostKey = std::move(host);
  return true;
}

}  // namespace qvn
