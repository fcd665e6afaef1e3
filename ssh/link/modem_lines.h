#pragma once
// The lines a modem link can use. A line is a serial device node; its name
// is the path, its device id the position in the list of candidates (the
// machine's serial nodes, or the paths a caller such as a test passes).
//
// A candidate is usable when it opens as a serial line and answers "AT"
// with "OK", or when another opener holds it: such a line is a line, but it
// cannot be asked without disturbing its user (opening it for a call then
// says that it is in use).

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "foundation/wide_string.h"
#include "platform/poll_event.h"

namespace qvn {

// Gets each usable line; false ends the enumeration.
using TapiLineCallback = std::function<bool(const std::string& lineName, uint32_t deviceId)>;

// Asks the candidates in order (a stop event that is set ends the asking)
// and gives the number of usable lines seen.
int32_t EnumerateTapiLines(const std::vector<std::string>& candidates, const TapiLineCallback& callback,
                           const PollEvent* stop);

struct TapiLineChoice {
  bool found = false;
  uint32_t deviceId = 0;
  std::string name;
};

// The line to open. No configured name: the first usable line. Otherwise
// the usable line of that name, compared exactly first and without regard
// to case only when no line has the exact name. Only candidates of that
// name are asked, so no other device gets a command.
TapiLineChoice MatchTapiLineName(const std::vector<std::string>& candidates, const IKwWideString& configured,
                                 const PollEvent* stop);

// For the modem-device item of the settings: each usable line's name goes
// to `add`, with the wait cursor showing meanwhile. Gives the number of
// usable lines, or -1 when the line service cannot be started. Without
// `candidates` the machine's serial nodes are asked.
int32_t ListModemDevices(const std::function<void(const std::string& lineName)>& add,
                         const std::vector<std::string>* candidates = nullptr);

}  // namespace qvn
