/*
 * Splits the server's reply and group messages into their fields. Byte fields point into the
 * message, so it must outlive them; only the numbers are converted and owned.
 */
#include "ssh/kex/dh_messages.h"

#include "ssh/codec/ssh_reader.h"

namespace qvn {

namespace {

bool ReadNumber(SshReader& r, BignumPtr& out, bool mustHaveBytes) {
  const uint8_t* data = nullptr;
  uint32_t n = 0;
  if (!r.ReadString(data, n)) return false;
  if (mustHaveBytes && n == 0) return r.Fail();
  out.reset(BN_bin2bn(data, int(n), nullptr));
  return out != nullptr || r.Fail();
}

}  // namespace

bool ParseDhReply(const uint8_t* body, size_t length, IKwDhReply& out) {
  SshReader r(body, length);
  if (!r.ReadString(out.hostKeyBlob, out.hostKeyBlobLength)) return false;
  // Noted before the number is read, so that the field includes its 4-byte length.
  out.fField = r.Position();
  if (!ReadNumber(r, out.f, true)) return false;
  out.fFieldLength = size_t(r.Position() - out.fField);
  return r.ReadString(out.signature, out.signatureLength);
}

bool ParseDhGexGroup(const uint8_t* body, size_t length, IKwDhGroup& out) {
  if (length == 0) return false;
  SshReader r(body, length);
  // Empty numbers are let through as 0; the caller has to check the group's range.
  return ReadNumber(r, out.p, false) && ReadNumber(r, out.g, false);
}

}  // namespace qvn
