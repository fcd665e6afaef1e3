#pragma once
// The algorithm preferences of a default profile, for targets that run the
// engine's negotiation or authentication.

#include "ssh/algorithms/ssh2_algorithm_names.h"
#include "ssh/algorithms/ssh2_algorithm_prefs.h"

namespace qvn::fuzz {

inline void FillDefaultPrefs(IKwSsh2AlgorithmPrefs& prefs) {
  FillDefaultAlgorithmPrefs(prefs.userAuth, int(sizeof(prefs.userAuth)), kAlgorithmGroupUserAuth);
  FillDefaultAlgorithmPrefs(prefs.keyExchange, int(sizeof(prefs.keyExchange)), kAlgorithmGroupKeyExchange);
  FillDefaultAlgorithmPrefs(prefs.hostKey, int(sizeof(prefs.hostKey)), kAlgorithmGroupHostKey);
  FillDefaultAlgorithmPrefs(prefs.cipher, int(sizeof(prefs.cipher)), kAlgorithmGroupCipher);
  FillDefaultAlgorithmPrefs(prefs.mac, int(sizeof(prefs.mac)), kAlgorithmGroupMac);
  FillDefaultAlgorithmPrefs(prefs.compression, int(sizeof(prefs.compression)), kAlgorithmGroupCompression);
}

}  // namespace qvn::fuzz
