/*
 * Keeps agent keys in a doubly linked list that owns its entries, and derives identity lists and
 * fingerprints from them. Lookup, Add and Remove all go through Find, so a kind and id pair names
 * at most one entry as long as entries are linked in through Add. Add pushes at the head, and the
 * identity lists walk from there. Remove and Clear free entries through FreeAgentKey, whose delete
 * runs the destructor that wipes the bytes first. Nothing here takes a lock.
 */
#include "ssh/trust/agent_key_list.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include <openssl/md5.h>

#include "platform/secure_wipe.h"
#include "ssh/crypto/md5_fingerprint.h"
#include "ssh/codec/ssh_writer.h"

namespace qvn {
namespace {

// The length must not be negative, since the cast would turn it into a huge size; Add checks this
// beforehand. The copy is released with delete[] by the entry's destructor.
uint8_t* CopyBytes(const uint8_t* data, int32_t length) {
  auto* copy = new uint8_t[static_cast<size_t>(length)];
  std::memcpy(copy, data, static_cast<size_t>(length));
  return copy;
}

// Comparing lengths first keeps "ssh-rsa" (7) from matching "ssh-rsa1" (8).
bool SameKind(const IKwByteString& kind, const char* other) {
  size_t n = std::strlen(other);
  return static_cast<size_t>(kind.length) == n && std::memcmp(kind.GetString(), other, n) == 0;
}

int32_t BuildIdentityList(const IKwAgentKeyList& store, IKwByteBuffer& out, bool ssh1) {
  // An offset, not a pointer, because appending may move the data. If out already holds 5 bytes,
  // the count occupies bytes 5 to 8 and is filled in after the loop.
  int32_t countAt = out.length;
  const uint8_t zero[4] = {0, 0, 0, 0};
  out.Append(zero, 4);
  int32_t count = 0;
  for (const IKwAgentKey* e = store.head; e; e = e->next) {
    if (ssh1 ? !SameKind(e->kind, "ssh-rsa1") : !(SameKind(e->kind, "ssh-rsa") || SameKind(e->kind, "ssh-dss")))
      continue;
    // An SSH1 id needs no length prefix: its mp-ints carry their own bit counts.
    if (!ssh1) {
      uint8_t length[4];
      StoreUint32(length, static_cast<uint32_t>(e->idLength));
      out.Append(length, 4);
    }
    out.Append(e->id, e->idLength);
    out.Append(zero, 4);  // an empty comment
    ++count;
  }
  if (count > 0 && out.data) StoreUint32(out.data + countAt, static_cast<uint32_t>(count));
  return count;
}

// The magnitude of one SSH1 mp-int at p, as far as the bytes go; p moves
// past it.
struct Span {
  const uint8_t* data;
  size_t length;
};

// The two-byte big-endian header counts bits, rounded up to bytes: 00 11 is 17 bits, so (17 + 7) /
// 8 = 3 bytes follow. A truncated number is cut at end, and a missing header gives an empty span.
Span TakeSsh1Mpint(const uint8_t*& p, const uint8_t* end) {
  if (end - p < 2) {
    p = end;
    return {p, 0};
  }
  size_t bytes = ((size_t{p[0]} << 8 | p[1]) + 7) / 8;
  p += 2;
  bytes = std::min(bytes, static_cast<size_t>(end - p));
  Span span{p, bytes};
  p += bytes;
  return span;
}

}  // namespace

IKwAgentKey::~IKwAgentKey() {
  // Must come before the deletes, while both buffers are still owned.
  WipeAgentKey(*this);
  delete[] id;
  delete[] secret;
}

void WipeAgentKey(IKwAgentKey& entry) {
  if (entry.id && entry.idLength > 0) SecureWipe(entry.id, static_cast<size_t>(entry.idLength));
  if (entry.secret && entry.secretLength > 0) SecureWipe(entry.secret, static_cast<size_t>(entry.secretLength));
}

void FreeAgentKey(IKwAgentKey* entry) { delete entry; }

IKwAgentKey* IKwAgentKeyList::Find(const char* kind, const uint8_t* id, int32_t idLength) const {
  if (!kind || !*kind || !id || idLength <= 0) return nullptr;
  for (IKwAgentKey* e = head; e; e = e->next) {
    if (SameKind(e->kind, kind) && e->idLength == idLength &&
        std::memcmp(e->id, id, static_cast<size_t>(idLength)) == 0)
      return e;
  }
  return nullptr;
}

bool IKwAgentKeyList::Lookup(IKwAgentRequest& request) const {
  const IKwAgentKey* e = Find(request.kind, request.id, request.idLength);
  if (!e) return false;
  request.answer.Assign(reinterpret_cast<const char*>(e->secret), e->secretLength);
  // Taken after Assign, so the pointer refers to the request's own copy and outlives removal of
  // the entry.
  request.secret = request.answer.Bytes();
  request.secretLength = request.answer.length;
  return true;
}

IKwAgentKey* IKwAgentKeyList::Add(const IKwAgentRequest& request) {
  if (!request.kind || !*request.kind || !request.id || request.idLength <= 0 || !request.secret ||
      request.secretLength <= 0)
    return nullptr;
  if (Find(request.kind, request.id, request.idLength)) return nullptr;
  // Owned by the unique_ptr until it is linked, so an exception while copying frees the partial
  // entry.
  auto entry = std::make_unique<IKwAgentKey>();
  entry->kind.AssignCString(request.kind);
  entry->id = CopyBytes(request.id, request.idLength);
  entry->idLength = request.idLength;
  entry->secret = CopyBytes(request.secret, request.secretLength);
  entry->secretLength = request.secretLength;
  if (request.comment) entry->text1.Reassign(request.comment);
  if (request.fileName) entry->text2.Reassign(request.fileName);
  entry->next = head;
  if (head) head->prev = entry.get();
  head = entry.release();
  return head;
}

void IKwAgentKeyList::Remove(const char* kind, const uint8_t* id, int32_t idLength) {
  IKwAgentKey* e = Find(kind, id, idLength);
  if (!e) return;
  if (e->prev) e->prev->next = e->next;
  if (e->next) e->next->prev = e->prev;
  // The entry is fully unlinked before it is freed, because its next pointer is still read here.
  if (head == e) head = e->next;
  FreeAgentKey(e);
}

void IKwAgentKeyList::Clear() {
  while (head) {
    IKwAgentKey* next = head->next;
    FreeAgentKey(head);
    head = next;
  }
}

int32_t IKwAgentKeyList::BuildSsh1IdentityList(IKwByteBuffer& out) const { return BuildIdentityList(*this, out, true); }

int32_t IKwAgentKeyList::BuildSsh2IdentityList(IKwByteBuffer& out) const {
  return BuildIdentityList(*this, out, false);
}

void DeleteAgentKeyList(IKwAgentKeyList* store) { delete store; }

void FormatAgentKeyFingerprint(IKwWideString& out, const IKwAgentKey& entry) {
  uint8_t digest[16];
  const uint8_t* id = entry.id;
  // A missing id counts as zero bytes, so both branches below hash empty input.
  size_t length = entry.id && entry.idLength > 0 ? static_cast<size_t>(entry.idLength) : 0;
  if (SameKind(entry.kind, "ssh-rsa1")) {
    // uint32 bits, then e and n; the fingerprint takes n first.
    const uint8_t* end = id + length;
    // Skips the bit count; an id shorter than 4 bytes puts p at end, and both numbers come out
    // empty.
    const uint8_t* p = id + std::min<size_t>(4, length);
    Span e = TakeSsh1Mpint(p, end);
    Span n = TakeSsh1Mpint(p, end);
    MD5_CTX md5;
    MD5_Init(&md5);
    MD5_Update(&md5, n.data, n.length);
    MD5_Update(&md5, e.data, e.length);
    MD5_Final(digest, &md5);
  } else {
    MD5(id ? id : reinterpret_cast<const uint8_t*>(""), length, digest);
  }
  FormatMd5Fingerprint(out, digest);
}

}  // namespace qvn
