/*
 * Finds the serial devices that can serve as a modem line by opening candidates in turn and
 * probing them, and picks one by name or by first success. A device id is an index into the
 * candidate vector, so it means something only with the same vector in the same order.
 */
#include "ssh/link/modem_lines.h"

#include "foundation/wait_cursor.h"
#include "platform/code_page.h"
#include "platform/serial_port.h"
#include "platform/string_compare.h"
#include "ssh/link/modem_commands.h"
#include "ssh/link/modem_link.h"

namespace qvn {
namespace {

bool IsUsableLine(const std::string& path, const PollEvent* stop) {
  SerialOpenStatus status;
  std::shared_ptr<SerialPort> port = SerialPort::Open(path, &status);
  if (status == SerialOpenStatus::kInUse) return true;
  return port && ProbeModem(*port, stop);
}

bool Stopped(const PollEvent* stop) { return stop && stop->IsSet(); }

IKwWideString WideName(const std::string& name) {
  IKwWideString wide;
  wide.AssignMultiByte(name.data(), int32_t(name.size()), CP_UTF8);
  return wide;
}

}  // namespace

int32_t EnumerateTapiLines(const std::vector<std::string>& candidates, const TapiLineCallback& callback,
                           const PollEvent* stop) {
  int32_t usable = 0;
  // Unusable candidates still use up an id: if the first is dead and the second answers, the
  // callback gets id 1 while the count is 1.
  for (uint32_t id = 0; id < candidates.size(); ++id) {
    if (Stopped(stop)) break;
    if (!IsUsableLine(candidates[id], stop)) continue;
    ++usable;
    if (!callback(candidates[id], id)) break;
  }
  return usable;
}

TapiLineChoice MatchTapiLineName(const std::vector<std::string>& candidates, const IKwWideString& configured,
                                 const PollEvent* stop) {
  TapiLineChoice choice;
  auto take = [&](uint32_t id) {
    choice.found = true;
    choice.deviceId = id;
    choice.name = candidates[id];
  };
  if (configured.IsEmpty()) {
    EnumerateTapiLines(
        candidates,
        [&](const std::string&, uint32_t id) {
          take(id);
          // Ends the enumeration at the first usable line, so the devices after it are not opened.
          return false;
        },
        stop);
    return choice;
  }
  // The second pass runs when the first found no usable line, which includes an exact name whose
  // device did not answer. Comparing before probing keeps commands away from devices of other
  // names.
  for (int pass = 0; pass < 2 && !choice.found; ++pass) {
    for (uint32_t id = 0; id < candidates.size() && !choice.found; ++id) {
      if (Stopped(stop)) return choice;
      IKwWideString name = WideName(candidates[id]);
      bool same = pass == 0 ? (name.length == configured.length &&
                               std::char_traits<char16_t>::compare(name.GetString(), configured.GetString(),
                                                                   size_t(name.length)) == 0)
                            : lstrcmpiW(name.GetString(), configured.GetString()) == 0;
      if (same && IsUsableLine(candidates[id], stop)) take(id);
    }
  }
  return choice;
}

int32_t ListModemDevices(const std::function<void(const std::string& lineName)>& add,
                         const std::vector<std::string>* candidates) {
  IKwWaitCursor waitCursor;
  // The link serves only to fill its candidate list and is never opened, so no session thread
  // starts. An empty vector, given or not, makes it list the machine's serial nodes.
  IKwLink_TAPI link(candidates ? *candidates : std::vector<std::string>());
  int32_t count = 0;
  if (!link.InitializeTapi(&count)) return -1;
  return EnumerateTapiLines(
      link.Candidates(),
      [&](const std::string& name, uint32_t) {
        add(name);
        return true;
      },
      nullptr);
}

}  // namespace qvn
