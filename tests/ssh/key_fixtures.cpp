/*
 * Makes keys with the command-line tools and reduces the numbers those tools print, and the
 * engine's big numbers, to one hex form, so that a test can compare them as plain strings.
 * Commands go through MustRun, which records a test failure but still returns. The text parsers
 * therefore give an incomplete or empty map when a tool fails.
 */
#include "key_fixtures.h"

#include <cctype>
#include <sstream>

#include <gtest/gtest.h>
#include <openssl/crypto.h>
#include <openssl/sha.h>

#include "ssh/keys/der_element.h"
#include "support/run_command.h"

namespace qvn::test {
namespace {

// Drops everything but hex digits, so colons, blanks and line breaks vanish, then the leading
// zeros: "00:C3:0a" becomes "c30a". Input of zeros alone, or without digits, gives "0".
std::string NormaliseHex(std::string hex) {
  std::string out;
  for (char c : hex) {
    if (std::isxdigit(static_cast<unsigned char>(c))) out += static_cast<char>(std::tolower(c));
  }
  size_t first = out.find_first_not_of('0');
  return first == std::string::npos ? "0" : out.substr(first);
}

}  // namespace

// EXPECT rather than ASSERT, since a function that returns a value cannot use ASSERT; the caller
// goes on with whatever was printed.
std::string MustRun(const std::string& command) {
  std::string output;
  int rc = RunCommand(command, &output);
  EXPECT_EQ(rc, 0) << command << "\n" << output;
  return output;
}

std::string MakeSshKeygenKey(const TempDir& dir, const std::string& name, const std::string& type, int bits,
                             const std::string& passphrase) {
  std::string path = dir.file(name);
  // -N is passed even for an empty pass phrase, because ssh-keygen would otherwise ask for one.
  MustRun("ssh-keygen -q -t " + type + " -b " + std::to_string(bits) + " -m PEM -N " + ShellQuote(passphrase) +
          " -C " + ShellQuote(name + "@test") + " -f " + ShellQuote(path));
  return path;
}

std::string MakeOpenSslRsaKey(const TempDir& dir, const std::string& name, int bits, int exponent) {
  std::string path = dir.file(name);
  MustRun("openssl genpkey -algorithm RSA -pkeyopt rsa_keygen_bits:" + std::to_string(bits) +
          " -pkeyopt rsa_keygen_pubexp:" + std::to_string(exponent) + " | openssl rsa -traditional -out " +
          ShellQuote(path));
  return path;
}

std::map<std::string, std::string> PkeyTextNumbers(const std::string& keyPath) {
  std::istringstream text(MustRun("openssl pkey -text -noout -in " + ShellQuote(keyPath)));
  std::map<std::string, std::string> numbers;
  std::string line, label, hex;
  // Stores the number gathered so far. A label without digits, such as a heading line, is dropped.
  auto flush = [&] {
    if (!label.empty() && !hex.empty()) numbers[label] = NormaliseHex(hex);
    label.clear();
    hex.clear();
  };
  while (std::getline(text, line)) {
    // Indented lines carry on the digits of the label above them.
    if (!line.empty() && line[0] == ' ') {
      hex += line;
      continue;
    }
    flush();
    size_t colon = line.find(':');
    if (colon == std::string::npos) continue;
    label = line.substr(0, colon);
    std::string rest = line.substr(colon + 1);
    // "publicExponent: 65537 (0x10001)"
    size_t x = rest.find("(0x");
    // For " 65537 (0x10001)" x is 7 and the bracket closes at 15, so 15 - 7 - 3 = 5 digits are
    // taken.
    if (x != std::string::npos) hex = rest.substr(x + 3, rest.find(')') - x - 3);
  }
  // No label follows the last number, so it is stored here.
  flush();
  return numbers;
}

std::map<std::string, std::string> PuttygenTextNumbers(const std::string& keyPath, const std::string& passphraseFile) {
  std::string command = "puttygen " + ShellQuote(keyPath) + " -O text";
  if (!passphraseFile.empty()) command += " --old-passphrase " + ShellQuote(passphraseFile);
  // Empty standard input makes a prompt that reads it see end of file instead of waiting.
  std::istringstream text(MustRun(command + " </dev/null"));
  std::map<std::string, std::string> numbers;
  std::string line;
  while (std::getline(text, line)) {
    size_t eq = line.find("=0x");
    if (eq != std::string::npos) numbers[line.substr(0, eq)] = NormaliseHex(line.substr(eq + 3));
  }
  return numbers;
}

std::string BnHex(const BIGNUM* number) {
  if (!number) return "";
  char* hex = BN_bn2hex(number);
  std::string out = NormaliseHex(hex);
  // BN_bn2hex allocates the string, and OpenSSL's own free must release it.
  OPENSSL_free(hex);
  return out;
}

bool LoadPemThroughDer(const std::string& pem, const std::string& opensslArgs, IKwSSH_v2_PrivateKeyAlgorithm& key) {
  const std::string der = pem + ".der";
  MustRun("openssl " + opensslArgs + " -in " + ShellQuote(pem) + " -outform DER -out " + ShellQuote(der));
  const std::string bytes = ReadWholeFile(der);
  const uint8_t* body;
  size_t bodyLength;
  // body is set by the header skip and used by LoadDer in the same expression; && keeps LoadDer
  // from running on an unset body when the skip fails.
  return SkipDerKeyHeader(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), body, bodyLength) &&
         key.LoadDer(body, bodyLength);
}

std::vector<uint8_t> SignWith(IKwSSH_v2_PrivateKeyAlgorithm& key, const std::string& message) {
  // Sign is given no message: the caller first feeds it into the key's own digest state, started
  // afresh for each signature.
  SHA1_Init(&key.signContext);
  SHA1_Update(&key.signContext, message.data(), message.size());
  int32_t length = 0;
  const uint8_t* sig = key.Sign(length);
  return sig ? std::vector<uint8_t>(sig, sig + length) : std::vector<uint8_t>();
}

}  // namespace qvn::test
