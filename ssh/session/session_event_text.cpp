/*
 * Turns an engine event into one line of connection log and builds the gateway name that prompts
 * show. The event code picks the wording, the data word refines it, and Format fills in host,
 * address or number before the line goes into the caller's string. Nothing is kept between calls.
 */
#include "ssh/session/session_event_text.h"

#include <cstdio>
#include <cstring>
#include <string>

namespace qvn {
namespace {

std::string Format(const char* format, const char* text, unsigned number) {
  std::string out(std::strlen(text) + std::strlen(format) + 16, '\0');
  // A format with %s takes the text first and the number second, or ignores the number when it has
  // only %s. One without %s, such as "SSH%d session started.", needs the number as its first
  // argument.
  int n = std::strstr(format, "%s") ? std::snprintf(out.data(), out.size(), format, text, number)
                                    : std::snprintf(out.data(), out.size(), format, number);
  out.resize(n > 0 ? static_cast<size_t>(n) : 0);
  return out;
}

}  // namespace

bool FormatSessionEventText(intptr_t data, int32_t code, const char* host, const char* ipText,
                            uint32_t port, IKwByteString& out) {
  // Emptied before the switch, so every return of false leaves an empty text.
  out.Empty();
  if (!host) host = "";
  if (!ipText) ipText = "";
  std::string line;
  switch (code) {
    case kEventThreadEnded:
      if (data != kThreadEndedData) return false;
      line = "Session closed.";
      break;
    case kEventConnection:
      if (data == kConnectTrying) {
        line = Format("Trying %s (PORT: %u)...", ipText, port);
      } else if (data == kConnectConnected) {
        line = Format("Connected to %s.", ipText, 0);
      } else if (data == kConnectFailed) {
        line = "Connection failed!";
      } else {
        return false;
      }
      break;
    case kEventResolve:
      if (data == kResolveStarting) {
        line = Format("Resolving %s...", host, 0);
      } else if (data == kResolveFound) {
        line = Format("Found IP address for %s.", host, 0);
      } else if (data == kResolveNotFound || data == kResolveNullAddress) {
        line = Format("Cannot find IP address for %s.", host, 0);
      } else {
        return false;
      }
      break;
    case kEventHandshakeStarted:
      line = Format("Requesting SSH%d session...", "", static_cast<unsigned>(data));
      break;
    case kEventSessionStarted:
      line = Format("SSH%d session started.", "", static_cast<unsigned>(data));
      break;
    case kEventSessionDenied:
      line = Format("SSH%d session denied.", "", static_cast<unsigned>(data));
      break;
    case kEventLogText:
    case kEventError:
    case kEventWarning: {
      // Here the data word is a pointer to the text, which is appended directly and never used as
      // a format: a % in it stays as it is.
      const char* text = reinterpret_cast<const char*>(data);
      if (code == kEventError) out.Append(kErrorLinePrefix);
      if (code == kEventWarning) out.Append(kWarningLinePrefix);
      out.Append(text ? text : "");
      return true;
    }
    default:
      return false;
  }
  out.Append(line.c_str());
  return true;
}

void AppendGatewayDisplayName(const IKwConnectionParams& params, IKwByteString& out) {
  out.AppendBytes(params.host.GetString(), params.host.length);
  if (params.ipText.IsEmpty()) return;
  if (params.ipText.length == params.host.length &&
      std::memcmp(params.ipText.GetString(), params.host.GetString(),
                  static_cast<size_t>(params.host.length)) == 0) {
    return;
  }
  out.Append("(");
  out.AppendBytes(params.ipText.GetString(), params.ipText.length);
  out.Append(")");
}

}  // namespace qvn
