// ListSerialDeviceNodes (serial_port.h): which device nodes may be modems.

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <system_error>
#include <vector>

#include "platform/serial_port.h"

namespace qvn {
namespace {

namespace fs = std::filesystem;

// Errors land in ec instead of being thrown, so a folder that is missing or unreadable gives an
// empty list, and a failure midway keeps the names read so far.
std::vector<std::string> NamesIn(const fs::path& folder) {
  std::vector<std::string> names;
  std::error_code ec;
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    names.push_back(it->path().filename().string());
  }
  return names;
}

// "ttyUSB12" with prefix "ttyUSB" gives 12; anything else gives -1.
long NodeNumber(const std::string& name, const std::string& prefix) {
  if (name.size() <= prefix.size() || name.compare(0, prefix.size(), prefix) != 0) return -1;
  std::string digits = name.substr(prefix.size());
  // Six digits at most keep strtol within the range of a long. The digit test turns away names
  // that merely share the prefix: "ttySAC0" with "ttyS" leaves "AC0" and gives -1.
  if (digits.size() > 6 || !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; })) {
    return -1;
  }
  return std::strtol(digits.c_str(), nullptr, 10);
}

// A path that cannot be resolved stands for itself, so it still gets a key in the set of seen
// nodes.
std::string Canonical(const std::string& path) {
  std::error_code ec;
  fs::path p = fs::canonical(path, ec);
  return ec ? path : p.string();
}

}  // namespace

std::vector<std::string> ListSerialDeviceNodes() {
  std::vector<std::string> nodes;
  std::set<std::string> seen;  // canonical paths already listed

  // The by-id links come first so that they claim their devices: a later /dev/ttyUSB0 with the
  // same canonical path is then skipped.
  std::vector<std::string> byId = NamesIn("/dev/serial/by-id");
  std::sort(byId.begin(), byId.end());
  for (const std::string& name : byId) {
    std::string path = "/dev/serial/by-id/" + name;
    if (seen.insert(Canonical(path)).second) nodes.push_back(path);
  }

  std::vector<std::string> dev = NamesIn("/dev");
  for (const char* prefix : {"ttyUSB", "ttyACM", "ttyS"}) {
    // Sorting on the number puts ttyUSB2 before ttyUSB10, which a sort by text would reverse.
    std::vector<std::pair<long, std::string>> numbered;
    for (const std::string& name : dev) {
      long n = NodeNumber(name, prefix);
      if (n >= 0) numbered.emplace_back(n, name);
    }
    std::sort(numbered.begin(), numbered.end());
    for (const auto& entry : numbered) {
      std::string path = "/dev/" + entry.second;
      if (seen.insert(Canonical(path)).second) nodes.push_back(path);
    }
  }
  return nodes;
}

}  // namespace qvn
