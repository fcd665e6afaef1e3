// A known-hosts file of any content: the look-up answers without running
// past the file; when it knows nothing of the host, adding the entry keeps
// every byte that was there, and the next look-up finds the entry.

#include <fstream>
#include <iterator>
#include <string>

#include "fuzz/support/fuzz_check.h"
#include "fuzz/support/input_file.h"
#include "ssh/trust/known_hosts_append.h"
#include "ssh/trust/known_hosts_lookup.h"

using namespace qvn;

namespace {

struct Entry {
  const char* tokens[4];
  int32_t lengths[4];
  int keyIndex;
  int count;
};

Entry MakeEntry(bool ssh1) {
  Entry e{};
  const char* ssh2Tokens[] = {"[gw.example]:2222", "ssh-rsa", "AAAAB3NzaC1yc2EAAAADAQABAAAAgQDx"};
  const char* ssh1Tokens[] = {"gw.example", "1024", "35", "1452345353253263634747"};
  e.count = ssh1 ? 4 : 3;
  // Index 2 is the key text after the type name; index 1 is "1024", the first of three SSH1
  // numbers.
  e.keyIndex = ssh1 ? 1 : 2;
  for (int i = 0; i < e.count; ++i) {
    // The arrays are local, but the pointers copied here lead to string literals, which outlive
    // the call.
    e.tokens[i] = ssh1 ? ssh1Tokens[i] : ssh2Tokens[i];
    e.lengths[i] = static_cast<int32_t>(std::char_traits<char>::length(e.tokens[i]));
  }
  return e;
}

std::string ReadAll(const std::string& path) {
  // Binary mode keeps line ends as stored, which the byte comparison with the written content
  // needs.
  std::ifstream f(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(f), {});
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Built once per process, so each run must write its own content before the look-up.
  static fuzz::InputFile file("known_hosts2");
  if (size < 1) return 0;
  Entry entry = MakeEntry(data[0] & 1);
  std::string before(reinterpret_cast<const char*>(data + 1), size - 1);
  file.Write(before.data(), before.size());

  KnownHostResult first = LookupKnownHost(file.path(), entry.tokens, entry.lengths, entry.keyIndex, entry.count);
  FUZZ_CHECK(first == kKnownHostNone || first == kKnownHostMatch || first == kKnownHostChanged);
  if (first != kKnownHostNone) return 0;

  // Lengths come before tokens here, the reverse of LookupKnownHost.
  FUZZ_CHECK(AppendKnownHost(file.path(), entry.lengths, entry.tokens, entry.count) == 1);
  std::string after = ReadAll(file.nativePath());
  // Only the old content is pinned as a prefix; what follows it is left to the next look-up to
  // judge.
  FUZZ_CHECK(after.size() > before.size() && after.compare(0, before.size(), before) == 0);
  KnownHostResult second = LookupKnownHost(file.path(), entry.tokens, entry.lengths, entry.keyIndex, entry.count);
  // The same tokens are looked up again, so kKnownHostChanged would be as much a failure as
  // kKnownHostNone.
  FUZZ_CHECK(second == kKnownHostMatch);
  return 0;
}
