#include "ssh/trust/known_hosts_row.h"

#include <arpa/inet.h>

#include <bit>
#include <cstdio>
#include <vector>

#include <openssl/bn.h>
#include <openssl/md5.h>

#include "foundation/base64.h"
#include "platform/name_resolver.h"
#include "ssh/codec/ssh_reader.h"
#include "ssh/crypto/md5_fingerprint.h"
#include "ssh/crypto/openssl_handles.h"

namespace qvn {
namespace {

// A decimal SSH1 number longer than this is no key (16 384 bits have 4 933
// digits); the bound keeps a damaged file from costing quadratic time.
constexpr size_t kMaxDecimalDigits = 5000;

bool IsTokenEnd(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '#'; }

// Tokens separated by blanks and TABs, each ended by a blank, TAB, CR, LF,
// "#" or the end; an empty token (or one that begins with "#") ends the
// split. Gives the number of tokens found, at most count.
int SplitKnownHostLine(std::string_view line, std::string_view* tokens, int count) {
  size_t pos = 0;
  int found = 0;
  while (found < count) {
    while (pos < line.size() && (line[pos] == ' ' || line[pos] == '\t')) ++pos;
    size_t start = pos;
    while (pos < line.size() && !IsTokenEnd(line[pos])) ++pos;
    if (pos == start) break;
    tokens[found++] = line.substr(start, pos - start);
  }
  return found;
}

// The significant bits of a big-endian magnitude.
uint32_t MagnitudeBits(const uint8_t* bytes, uint32_t length) {
  while (length > 0 && *bytes == 0) {
    ++bytes;
    --length;
  }
  if (length == 0) return 0;
  return (length - 1) * 8 + static_cast<uint32_t>(std::bit_width(static_cast<unsigned>(*bytes)));
}

std::string TypeText(const char* format, uint32_t bits) {
  char text[64];
  std::snprintf(text, sizeof text, format, bits);
  return text;
}

std::string Fingerprint(const uint8_t (&digest)[16]) {
  IKwByteString text;
  FormatMd5Fingerprint(text, digest);
  return std::string(text.GetString(), static_cast<size_t>(text.length));
}

// The blob's own key type decides (the line's type token is not used):
// DSA carries the bits of p, RSA those of n.
bool DescribeSsh2HostKey(std::string_view base64, KnownHostRow& row) {
  std::vector<char> text(base64.begin(), base64.end());
  int32_t length = Base64Decode(text.data(), nullptr, static_cast<int32_t>(text.size()));
  if (length <= 0) return false;
  const auto* blob = reinterpret_cast<const uint8_t*>(text.data());

  SshReader reader(blob, static_cast<size_t>(length));
  std::string_view name;
  const uint8_t* number = nullptr;
  uint32_t numberLength = 0;
  if (!reader.ReadString(name)) return false;
  const char* format = nullptr;
  if (name == "ssh-dss" || name == "dsa") {
    format = "DSA / %u bits / SSH2";
    reader.ReadString(number, numberLength);  // p
  } else if (name == "ssh-rsa" || name == "rsa") {
    format = "RSA / %u bits / SSH2";
    reader.ReadString(number, numberLength);  // e
    reader.ReadString(number, numberLength);  // n
  } else {
    return false;
  }
  if (!reader.ok()) return false;

  uint8_t digest[16];
  MD5(blob, static_cast<size_t>(length), digest);
  row.type = TypeText(format, MagnitudeBits(number, numberLength));
  row.fingerprint = Fingerprint(digest);
  return true;
}

BignumPtr ParseDecimal(std::string_view token) {
  if (token.empty() || token.size() > kMaxDecimalDigits) return nullptr;
  for (char c : token) {
    if (c < '0' || c > '9') return nullptr;
  }
  std::string digits(token);
  BIGNUM* number = nullptr;
  if (BN_dec2bn(&number, digits.c_str()) != static_cast<int>(digits.size())) {
    BN_free(number);
    return nullptr;
  }
  return BignumPtr(number);
}

// The bits token of the line is not used: the type text carries the bits of
// n, and the fingerprint is MD5 over the bytes of n, then of e.
bool DescribeSsh1HostKey(std::string_view eText, std::string_view nText, KnownHostRow& row) {
  BignumPtr e = ParseDecimal(eText);
  BignumPtr n = ParseDecimal(nText);
  if (!e || !n) return false;
  std::vector<uint8_t> bytes(static_cast<size_t>(BN_num_bytes(n.get()) + BN_num_bytes(e.get())));
  int nLength = BN_bn2bin(n.get(), bytes.data());
  BN_bn2bin(e.get(), bytes.data() + nLength);
  uint8_t digest[16];
  MD5(bytes.data(), bytes.size(), digest);
  row.type = TypeText("RSA1 / %u bits / SSH1", static_cast<uint32_t>(BN_num_bits(n.get())));
  row.fingerprint = Fingerprint(digest);
  return true;
}

// The IPv4 address of a host text, in host byte order.
bool HostAddress(const std::string& host, uint32_t& address) {
  uint32_t network = 0;
  if (!ParseIPv4Address(host.c_str(), &network)) return false;
  address = ntohl(network);
  return true;
}

}  // namespace

std::string KnownHostRow::PortText() const { return port == kDefaultSshPort ? std::string() : std::to_string(port); }

void ParseKnownHostAddress(std::string_view token, std::string& host, int32_t& port) {
  port = kDefaultSshPort;
  size_t open = token.find('[');
  size_t close = open == std::string_view::npos ? open : token.find(']', open + 1);
  if (close == std::string_view::npos) {
    host.assign(token);
    return;
  }
  host.assign(token.substr(open + 1, close - open - 1));
  size_t colon = token.find(':', close + 1);
  if (colon == std::string_view::npos) return;
  int64_t value = 0;
  for (size_t i = colon + 1; i < token.size() && token[i] >= '0' && token[i] <= '9'; ++i) {
    value = value * 10 + (token[i] - '0');
    if (value > INT32_MAX) return;  // no port of any socket: shown as the default
  }
  if (value >= 1) port = static_cast<int32_t>(value);
}

bool DescribeKnownHostLine(KnownHostFileKind kind, std::string_view line, KnownHostRow& row) {
  std::string_view tokens[4];
  const int count = kind == kKnownHostsSsh1 ? 4 : 3;
  if (SplitKnownHostLine(line, tokens, count) != count) return false;
  bool described = kind == kKnownHostsSsh1 ? DescribeSsh1HostKey(tokens[2], tokens[3], row)
                                           : DescribeSsh2HostKey(tokens[2], row);
  if (!described) return false;
  row.kind = kind;
  row.line.assign(line);
  ParseKnownHostAddress(tokens[0], row.host, row.port);
  return true;
}

bool KnownHostRowLess(const KnownHostRow& a, const KnownHostRow& b) {
  uint32_t addressA = 0, addressB = 0;
  bool isAddressA = HostAddress(a.host, addressA);
  bool isAddressB = HostAddress(b.host, addressB);
  if (isAddressA != isAddressB) return isAddressA;
  if (isAddressA) {
    if (addressA != addressB) return addressA < addressB;
  } else {
    int order = a.host.compare(b.host);
    if (order != 0) return order < 0;
  }
  return a.port < b.port;
}

}  // namespace qvn
