// The server's KEXINIT and the name-lists in it: any payload is refused or
// gives lists that lie inside it; choosing from them picks a name of both
// sides; our own KEXINIT parses back to the lists we offered.

#include <string>
#include <string_view>
#include <vector>

#include "fuzz/support/engine_prefs.h"
#include "fuzz/support/fuzz_check.h"
#include "ssh/kex/ssh2_kexinit.h"
#include "ssh/algorithms/ssh_name_list.h"

using namespace qvn;

namespace {

bool Inside(std::string_view list, const uint8_t* begin, size_t size) {
  const auto* p = reinterpret_cast<const uint8_t*>(list.data());
  return list.empty() || (p >= begin && p + list.size() <= begin + size);
}

void Choose(const uint8_t* prefs, int n, int group, std::string_view list) {
  const char* name = ChooseAlgorithm(n, prefs, group, list);
  if (name) FUZZ_CHECK(IsNameInSshNameList(list, name));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<uint8_t> payload(data, data + size);
  static IKwSsh2AlgorithmPrefs prefs;
  static bool filled = false;
  if (!filled) fuzz::FillDefaultPrefs(prefs), filled = true;

  IKwSsh2KexInitLists lists;
  if (ParseKexInitLists(payload.data(), payload.size(), lists)) {
    for (std::string_view list : {lists.keyExchange, lists.hostKey, lists.cipherOut, lists.cipherIn, lists.macOut,
                                  lists.macIn, lists.compressionOut, lists.compressionIn}) {
      FUZZ_CHECK(!list.empty() && Inside(list, payload.data(), payload.size()));
    }
    Choose(prefs.keyExchange, int(sizeof(prefs.keyExchange)), kAlgorithmGroupKeyExchange, lists.keyExchange);
    Choose(prefs.hostKey, int(sizeof(prefs.hostKey)), kAlgorithmGroupHostKey, lists.hostKey);
    Choose(prefs.cipher, int(sizeof(prefs.cipher)), kAlgorithmGroupCipher, lists.cipherIn);
    Choose(prefs.mac, int(sizeof(prefs.mac)), kAlgorithmGroupMac, lists.macOut);
    Choose(prefs.compression, int(sizeof(prefs.compression)), kAlgorithmGroupCompression, lists.compressionIn);
  }

  // The input as one name-list against every name we know.
  std::string_view list(reinterpret_cast<const char*>(data), size);
  for (int group = kAlgorithmGroupKeyExchange; group <= kAlgorithmGroupCompression; ++group) {
    for (int i = 0; const char* name = GetAlgorithmName(i, group); ++i) IsNameInSshNameList(list, name);
  }

  // What we send reads back as what we offered.
  IKwByteString ours;
  uint8_t cookie[kKexInitCookieLength] = {};
  BuildKexInitPayload(prefs, cookie, ours);
  IKwSsh2KexInitLists back;
  FUZZ_CHECK(ParseKexInitLists(ours.Bytes(), size_t(ours.length), back));
  std::string cipherNames;
  JoinAlgorithmPrefs(prefs.cipher, int(sizeof(prefs.cipher)), kAlgorithmGroupCipher, cipherNames);
  FUZZ_CHECK(back.cipherOut == cipherNames && back.cipherIn == cipherNames);
  return 0;
}
