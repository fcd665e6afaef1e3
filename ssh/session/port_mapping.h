#pragma once
// The port mappings of a session: one node per local listening port, in a
// singly linked list owned by the session.

#include <cstdint>

namespace qvn {

struct IKwPortMapping {
  char* bindAddress = nullptr;  // owned; null: the list's default applies
  int32_t localPort = 0;        // 0: the system chooses, written back once listening
  char* destinationHost = nullptr;  // owned; null: dynamic (SOCKS) mapping
  int32_t destinationPort = 0;
  int32_t lastError = 0;  // 0 listening or not tried; else the Winsock code
  uint8_t preset = 0;     // 1: announced by the gateway
  IKwPortMapping* next = nullptr;
};

struct IKwPortMappingList {
  static constexpr uint8_t kAllowOtherHosts = 0x01;
  static constexpr uint8_t kUseServerPresetPorts = 0x02;

  uint8_t flags = 0;
  uint32_t defaultBindAddress = 0;  // host byte order
  IKwPortMapping* first = nullptr;

  IKwPortMappingList() = default;
  ~IKwPortMappingList() { FreeNodes(); }
  IKwPortMappingList(const IKwPortMappingList&) = delete;
  IKwPortMappingList& operator=(const IKwPortMappingList&) = delete;

  // A new node pushed at the head; an empty or null host makes a dynamic
  // mapping. Null only when memory runs out.
  IKwPortMapping* AddMapping(const char* destinationHost, int32_t localPort,
                             int32_t destinationPort, bool preset);
  // Frees every node with its two texts; the list is empty afterwards.
  void FreeNodes();
  // The first listening node (last error 0) on that port whose bind text
  // equals the address; a null address or a node without one counts as equal.
  IKwPortMapping* FindMapping(const char* address, int32_t port) const;
  // The address (host byte order) that mappings without a bind text of
  // their own listen on: the default, except that "any address" means the
  // loopback address unless other hosts are allowed, so a display choice
  // never opens a port (a SOCKS server among them) to the network.
  uint32_t EffectiveBindAddress() const;
  // Reverses the node order (the profile reader pushes, then reverses, so the
  // list holds the file's order).
  void Reverse();
};

}  // namespace qvn
