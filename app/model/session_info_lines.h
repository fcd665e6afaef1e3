#pragma once
// Reading the engine's session-information text ("> Protocol :" on one
// line, "SSH2 (SSH-2.0-Server)" on the next, and so on) line by line.

#include <string>

namespace qvn {

// One line of text: out becomes the line trimmed to the span from its
// first to its last character that is an ASCII letter, an ASCII digit, "("
// or ")" (digits belong to algorithm names such as "3des-cbc" and
// "hmac-sha1"). Gives the text after the line, or none:
//   - no text: out empty;
//   - the last line (no line feed): out the whole line, untrimmed;
//   - a line without such a character: out empty.
const char* TakeInfoLine(std::string& out, const char* text);

// The two texts of the connection-details group: the value of the first
// pair (protocol and server version), and the next three pairs (cipher,
// MAC, compression) each as "value (label)", joined by line feeds.
struct ConnectionDetails {
  std::string protocol;
  std::string algorithms;
};
ConnectionDetails ReadConnectionDetails(const char* infoText);

}  // namespace qvn
