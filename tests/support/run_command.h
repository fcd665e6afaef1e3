#pragma once
// Runs a shell command (a peer tool such as openssl or ssh-keygen) with a
// deadline, so a tool that hangs fails the test instead of blocking it.

#include <string>

namespace qvn::test {

// The exit status of `sh -c command` (124 when it ran past the deadline);
// `output`, when given, receives what it wrote to stdout and stderr.
int RunCommand(const std::string& command, std::string* output = nullptr, int deadlineSeconds = 120);

// Quotes a text for the shell.
std::string ShellQuote(const std::string& text);

}  // namespace qvn::test
