#pragma once
// Inputs that stand for a sequence of SSH2 messages from the server: each
// message is a 2-byte big-endian length and that many bytes (the last one
// takes what is left). Targets turn them into well-formed packets, so the
// fuzzer spends its effort on the message parsers behind the packet layer.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace qvn::fuzz {

std::vector<std::string> SplitMessages(const uint8_t* data, size_t size);

// The inverse, for seeds: the input that SplitMessages cuts into these.
std::string JoinMessages(const std::vector<std::string>& messages);

// Appends an unkeyed packet around the payload (padding to 8 bytes).
void AppendPlainPacket(const std::string& payload, std::string& wire);

// The messages of an input as the wire carries them before keys are active.
std::string PlainPacketsOf(const uint8_t* data, size_t size);

}  // namespace qvn::fuzz
