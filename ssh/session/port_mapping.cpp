/*
 * Keeps port mappings in a singly linked list whose nodes own their texts. AddMapping pushes at
 * the head, so nodes stand newest first until Reverse turns the order round, and FindMapping
 * returns the first match in the order it finds.
 */
#include "ssh/session/port_mapping.h"

#include <cstring>
#include <new>

namespace qvn {
namespace {

char* CopyText(const char* text) {
  size_t n = std::strlen(text);
  char* copy = new (std::nothrow) char[n + 1];
  if (copy) std::memcpy(copy, text, n + 1);
  return copy;
}

}  // namespace

uint32_t IKwPortMappingList::EffectiveBindAddress() const {
  constexpr uint32_t kLoopback = 0x7F000001;
  if (defaultBindAddress == 0 && !(flags & kAllowOtherHosts)) return kLoopback;
  return defaultBindAddress;
}

IKwPortMapping* IKwPortMappingList::AddMapping(const char* destinationHost, int32_t localPort,
                                               int32_t destinationPort, bool preset) {
  auto* node = new (std::nothrow) IKwPortMapping();
  if (!node) return nullptr;
  if (destinationHost && *destinationHost) {
    node->destinationHost = CopyText(destinationHost);
    if (!node->destinationHost) {
      delete node;
      return nullptr;
    }
  }
  node->localPort = localPort;
  node->destinationPort = destinationPort;
  node->preset = preset ? 1 : 0;
  // Linked only once complete, so a failed copy leaves the list unchanged.
  node->next = first;
  first = node;
  return node;
}

void IKwPortMappingList::FreeNodes() {
  while (first) {
    IKwPortMapping* next = first->next;
    delete[] first->bindAddress;
    delete[] first->destinationHost;
    delete first;
    first = next;
  }
}

IKwPortMapping* IKwPortMappingList::FindMapping(const char* address, int32_t port) const {
  for (IKwPortMapping* m = first; m; m = m->next) {
    if (m->lastError != 0 || m->localPort != port) continue;
    if (!address || !m->bindAddress || std::strcmp(address, m->bindAddress) == 0) return m;
  }
  return nullptr;
}

void IKwPortMappingList::Reverse() {
  IKwPortMapping* reversed = nullptr;
  // Each round moves the old head in front of the reversed part: A, B, C becomes C, B, A.
  while (first) {
    IKwPortMapping* next = first->next;
    first->next = reversed;
    reversed = first;
    first = next;
  }
  first = reversed;
}

}  // namespace qvn
