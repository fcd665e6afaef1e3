/*
 * Resolves names by running the blocking system call on a detached thread and polling for its end.
 * ResolveHostIPv4 and LookUpAddressName each fill a shared Lookup and pass it to WaitForLookup
 * with the matching Run function. That function stores its answer under the record's mutex, and
 * the thread then sets done, which wakes the poll. The caller copies the answer out only on
 * kFound. The replacement functions for tests are shared by all threads and guarded by gHookMutex.
 */
#include "platform/name_resolver.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>

#include <cerrno>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>

#include "platform/win_error.h"

namespace qvn {
namespace {

// Shared by the waiting caller and the helper thread. The input, a name or an address, is set
// before the thread starts; results are written and read under mutex.
struct Lookup {
  std::string name;  // the name looked up, or the name found for the address
  PollEvent done;
  std::mutex mutex;
  int error = 0;
  uint32_t address = 0;
};

std::mutex gHookMutex;
HostLookupFunction gHook;
AddressNameLookupFunction gNameHook;

void RunHostLookup(Lookup& lookup) {
  HostLookupFunction hook;
  {
    // Copied under the lock but called without it, so a slow replacement does not block the
    // setters or other look-ups.
    std::lock_guard<std::mutex> lock(gHookMutex);
    hook = gHook;
  }
  if (hook) {
    uint32_t address = 0;
    int rc = hook(lookup.name, &address);
    std::lock_guard<std::mutex> lock(lookup.mutex);
    lookup.error = rc;
    lookup.address = address;
    return;
  }
  addrinfo hints{};
  hints.ai_family = AF_INET;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* list = nullptr;
  int rc = ::getaddrinfo(lookup.name.c_str(), nullptr, &hints, &list);
  uint32_t address = 0;
  if (rc == 0) {
    // The first IPv4 answer; a list without one finds nothing.
    rc = EAI_NONAME;
    for (addrinfo* a = list; a; a = a->ai_next) {
      if (a->ai_family == AF_INET && a->ai_addr) {
        address = reinterpret_cast<sockaddr_in*>(a->ai_addr)->sin_addr.s_addr;
        rc = 0;
        break;
      }
    }
  }
  if (list) ::freeaddrinfo(list);
  std::lock_guard<std::mutex> lock(lookup.mutex);
  lookup.error = rc;
  lookup.address = address;
}

void RunAddressNameLookup(Lookup& lookup) {
  AddressNameLookupFunction hook;
  {
    std::lock_guard<std::mutex> lock(gHookMutex);
    hook = gNameHook;
  }
  std::string name;
  int rc = 0;
  if (hook) {
    rc = hook(lookup.address, &name);
  } else {
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = lookup.address;
    char text[NI_MAXHOST] = {0};
    rc = ::getnameinfo(reinterpret_cast<const sockaddr*>(&a), sizeof(a), text, sizeof(text), nullptr, 0,
                       NI_NAMEREQD);
    if (rc == 0) name = text;
  }
  std::lock_guard<std::mutex> lock(lookup.mutex);
  lookup.error = rc;
  lookup.name = std::move(name);
}

// Runs the look-up on a helper thread that co-owns its record, and waits
// for it, the stop event or the deadline. The helper may outlive the wait;
// it then finishes alone and nobody reads its answer.
ResolveStatus WaitForLookup(const std::shared_ptr<Lookup>& lookup, void (*run)(Lookup&), const PollEvent* stop,
                            Deadline deadline) {
  // Without a descriptor the helper could not wake the poll, so the look-up is refused before a
  // thread is started.
  if (!lookup->done.valid()) {
    WSASetLastError(WSAENOBUFS);
    return ResolveStatus::kNotFound;
  }
  try {
    std::thread([lookup, run] {
      // The answer has to be stored before done is set, because the waiter reads it as soon as
      // done is readable.
      run(*lookup);
      lookup->done.Set();
    }).detach();
  } catch (const std::system_error&) {
    WSASetLastError(WSAENOBUFS);
    return ResolveStatus::kNotFound;
  }
  for (;;) {
    if (stop && stop->IsSet()) return ResolveStatus::kStopped;
    // poll skips a negative descriptor, so -1 stands for a missing stop event.
    pollfd p[2] = {{lookup->done.fd(), POLLIN, 0}, {stop ? stop->fd() : -1, POLLIN, 0}};
    int r = ::poll(p, 2, deadline.PollTimeoutMs());
    if (r < 0 && errno == EINTR) continue;
    // Tested again after the wait, so a stop wins over an answer or a timeout that arrives with
    // it.
    if (stop && stop->IsSet()) return ResolveStatus::kStopped;
    if (r == 0) {
      WSASetLastError(WSATRY_AGAIN);
      return ResolveStatus::kTimedOut;
    }
    if (p[0].revents & POLLIN) break;
    if (r < 0) {
      WSASetLastError(WsaErrorFromErrno(errno));
      return ResolveStatus::kNotFound;
    }
  }
  std::lock_guard<std::mutex> lock(lookup->mutex);
  if (lookup->error != 0) {
    // EAI_AGAIN keeps its meaning as a passing failure; the other codes all become
    // WSAHOST_NOT_FOUND.
    WSASetLastError(lookup->error == EAI_AGAIN ? WSATRY_AGAIN : WSAHOST_NOT_FOUND);
    return ResolveStatus::kNotFound;
  }
  return ResolveStatus::kFound;
}

}  // namespace

void SetHostLookupForTesting(HostLookupFunction lookup) {
  std::lock_guard<std::mutex> lock(gHookMutex);
  gHook = std::move(lookup);
}

void SetAddressNameLookupForTesting(AddressNameLookupFunction lookup) {
  std::lock_guard<std::mutex> lock(gHookMutex);
  gNameHook = std::move(lookup);
}

bool ParseIPv4Address(const char* text, uint32_t* address) {
  if (!text || !*text) return false;
  in_addr a{};
  if (::inet_aton(text, &a) == 0) return false;
  if (address) *address = a.s_addr;
  return true;
}

std::string FormatIPv4Address(uint32_t address) {
  char text[INET_ADDRSTRLEN] = {0};
  in_addr a{};
  a.s_addr = address;
  ::inet_ntop(AF_INET, &a, text, sizeof(text));
  return text;
}

ResolveStatus ResolveHostIPv4(const char* name, const PollEvent* stop, uint32_t* address,
                              Deadline deadline) {
  if (!name || !*name) {
    WSASetLastError(WSAHOST_NOT_FOUND);
    return ResolveStatus::kNotFound;
  }
  auto lookup = std::make_shared<Lookup>();
  lookup->name = name;
  ResolveStatus status = WaitForLookup(lookup, RunHostLookup, stop, deadline);
  // On any other status *address is left as it was.
  if (status == ResolveStatus::kFound && address) {
    std::lock_guard<std::mutex> lock(lookup->mutex);
    *address = lookup->address;
  }
  return status;
}

ResolveStatus LookUpAddressName(uint32_t address, const PollEvent* stop, std::string* name, Deadline deadline) {
  auto lookup = std::make_shared<Lookup>();
  lookup->address = address;
  ResolveStatus status = WaitForLookup(lookup, RunAddressNameLookup, stop, deadline);
  if (status == ResolveStatus::kFound && name) {
    std::lock_guard<std::mutex> lock(lookup->mutex);
    *name = lookup->name;
  }
  return status;
}

}  // namespace qvn
