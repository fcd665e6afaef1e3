/*
 * Builds a KEXINIT payload from the algorithm preferences and splits a received one into its
 * name-lists. Both directions of work follow one field order: message number, cookie, ten lists, a
 * flag and a reserved word. The parsed lists are views into the caller's payload, which must
 * outlive them.
 */
#include "ssh/kex/ssh2_kexinit.h"

#include <string>

#include "ssh/algorithms/ssh2_algorithm_names.h"
#include "ssh/transport/ssh2_message_numbers.h"
#include "ssh/codec/ssh_reader.h"
#include "ssh/codec/ssh_writer.h"

namespace qvn {

void BuildKexInitPayload(const IKwSsh2AlgorithmPrefs& prefs, const uint8_t (&cookie)[kKexInitCookieLength],
                         IKwByteString& out) {
  std::string kex, hostKey, cipher, mac, compression;
  JoinAlgorithmPrefs(prefs.keyExchange, int(sizeof(prefs.keyExchange)), kAlgorithmGroupKeyExchange, kex);
  JoinAlgorithmPrefs(prefs.hostKey, int(sizeof(prefs.hostKey)), kAlgorithmGroupHostKey, hostKey);
  JoinAlgorithmPrefs(prefs.cipher, int(sizeof(prefs.cipher)), kAlgorithmGroupCipher, cipher);
  JoinAlgorithmPrefs(prefs.mac, int(sizeof(prefs.mac)), kAlgorithmGroupMac, mac);
  JoinAlgorithmPrefs(prefs.compression, int(sizeof(prefs.compression)), kAlgorithmGroupCompression, compression);

  out.Empty();
  SshWriter w(out);
  w.PutByte(kMsgKexInit);
  w.PutBytes(cookie, kKexInitCookieLength);
  w.PutString(kex);
  w.PutString(hostKey);
  // Writing each text twice in a row gives the wire order: cipher, cipher, MAC, MAC, compression,
  // compression.
  for (const std::string* both : {&cipher, &mac, &compression}) {
    w.PutString(*both);  // client to server
    w.PutString(*both);  // server to client
  }
  w.PutString("");  // languages, both directions
  w.PutString("");
  w.PutBool(false);  // first_kex_packet_follows
  w.PutUint32(0);
}

namespace {

// An algorithm name-list: present in full and not empty.
bool ReadAlgorithmList(SshReader& r, std::string_view& out) {
  if (!r.ReadString(out)) return false;
  // An empty list has no algorithm to negotiate, so it is reported as a failed read; a list with
  // text returns true without reaching Fail.
  return !out.empty() || r.Fail();
}

}  // namespace

bool ParseKexInitLists(const uint8_t* payload, size_t length, IKwSsh2KexInitLists& out) {
  // The minimum is 1 + 16 + 10 * 4 + 1 + 4 = 62 bytes. Passing it does not prove the lists fit, so
  // every read below is still checked.
  if (!payload || length < kKexInitFixedLength || payload[0] != kMsgKexInit) return false;
  SshReader r(payload, length);
  std::string_view languages;
  bool follows = false;
  uint32_t reserved = 0;
  // The reads must stay in wire order, and the first failure ends the chain. The lists read up to
  // then remain set in out, so its contents count only when the result is true.
  return r.Skip(1 + kKexInitCookieLength) && ReadAlgorithmList(r, out.keyExchange) &&
         ReadAlgorithmList(r, out.hostKey) && ReadAlgorithmList(r, out.cipherOut) &&
         ReadAlgorithmList(r, out.cipherIn) && ReadAlgorithmList(r, out.macOut) && ReadAlgorithmList(r, out.macIn) &&
         ReadAlgorithmList(r, out.compressionOut) && ReadAlgorithmList(r, out.compressionIn) &&
         r.ReadString(languages) && r.ReadString(languages) && r.ReadBool(follows) && r.ReadUint32(reserved);
}

}  // namespace qvn
