/*
 * Runs a command through popen under a time limit, reads its output to the end and only then
 * collects the exit status with pclose.
 */
#include "support/run_command.h"

#include <cstdio>
#include <sys/wait.h>

namespace qvn::test {

std::string ShellQuote(const std::string& text) {
  std::string quoted = "'";
  for (char c : text) {
    if (c == '\'') {
      // Nothing can be escaped inside single quotes, so the quote closes the string, adds \' and
      // reopens it: a'b becomes 'a'\''b'.
      quoted += "'\\''";
    } else {
      quoted += c;
    }
  }
  return quoted + "'";
}

int RunCommand(const std::string& command, std::string* output, int deadlineSeconds) {
  std::string full = "timeout -k 5 " + std::to_string(deadlineSeconds) + " sh -c " + ShellQuote(command) + " 2>&1";
  FILE* pipe = popen(full.c_str(), "r");
  if (!pipe) return -1;
  std::string text;
  char buffer[4096];
  size_t n;
  while ((n = fread(buffer, 1, sizeof(buffer), pipe)) > 0) text.append(buffer, n);
  int status = pclose(pipe);
  if (output) *output = text;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace qvn::test
