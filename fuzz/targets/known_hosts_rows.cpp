// A known-hosts file of any content (first byte: bit 0 set for an SSH1
// "known_hosts", else "known_hosts2"), listed the way the known-hosts dialog
// lists it: every row has a 47-character fingerprint, a port above 0 and its
// line from the file; saving with every row deleted takes out exactly the
// lines that gave a row and keeps every other byte, after which the file
// lists no rows.

#include <fstream>
#include <iterator>
#include <string>
#include <string_view>

#include "fuzz/support/fuzz_check.h"
#include "fuzz/support/input_file.h"
#include "platform/file_system.h"
#include "ssh/trust/known_hosts_list.h"
#include "ssh/trust/known_hosts_row.h"

using namespace qvn;

namespace {

std::string ReadAll(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(f), {});
}

// The content without the lines that describe a key.
std::string WithoutKeyLines(std::string_view content, KnownHostFileKind kind) {
  std::string kept;
  ForEachKnownHostsLine(content, [&](std::string_view line, std::string_view whole) {
    KnownHostRow row;
    if (!DescribeKnownHostLine(kind, line, row)) kept.append(whole);
  });
  return kept;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static fuzz::InputFile ssh1("known_hosts");
  static fuzz::InputFile ssh2("known_hosts2");
  static const std::u16string folder = [] {
    std::string path = ssh2.nativePath();
    return WidePath(path.substr(0, path.find_last_of('/')));
  }();
  if (size < 1) return 0;
  const KnownHostFileKind kind = (data[0] & 1) ? kKnownHostsSsh1 : kKnownHostsSsh2;
  const std::string_view content(reinterpret_cast<const char*>(data + 1), size - 1);
  fuzz::InputFile& file = kind == kKnownHostsSsh1 ? ssh1 : ssh2;
  fuzz::InputFile& other = kind == kKnownHostsSsh1 ? ssh2 : ssh1;
  file.Write(content.data(), content.size());
  other.Write("", 0);

  std::vector<KnownHostRow> rows;
  FUZZ_CHECK(LoadKnownHostRows(folder.c_str(), false, rows));
  for (const KnownHostRow& row : rows) {
    FUZZ_CHECK(row.kind == kind);
    FUZZ_CHECK(row.fingerprint.size() == 47);
    FUZZ_CHECK(row.port >= 1);
    FUZZ_CHECK(content.find(row.line) != std::string_view::npos);
  }

  std::vector<KnownHostRow> deleted = rows;
  FUZZ_CHECK(SaveKnownHostsWithout(folder.c_str(), false, deleted));
  FUZZ_CHECK(deleted.empty());
  FUZZ_CHECK(ReadAll(file.nativePath()) == WithoutKeyLines(content, kind));
  FUZZ_CHECK(LoadKnownHostRows(folder.c_str(), false, rows) && rows.empty());
  return 0;
}
