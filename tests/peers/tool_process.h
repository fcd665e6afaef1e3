#pragma once
// One of the project's own programs (build/tools/...) run as a user would:
// standard input from a pipe the test writes to, standard output and error
// captured in files, signals, and a bounded wait for the exit status.

#include <sys/types.h>

#include <string>
#include <vector>

#include "support/temp_dir.h"

namespace qvn::test {

class ToolProcess {
 public:
  ToolProcess() = default;
  ~ToolProcess();
  ToolProcess(const ToolProcess&) = delete;
  ToolProcess& operator=(const ToolProcess&) = delete;

  // argv[0] is the program path.
  bool Start(const std::vector<std::string>& argv);
  // The same with standard input on a new pseudo-terminal, as from a user's
  // terminal: WriteInput types into it, and what the terminal shows back
  // (its echo) is kept for TerminalOutput.
  bool StartOnTerminal(const std::vector<std::string>& argv);
  // Whether the terminal echoes typed input now (false without one); stays
  // readable after the program ended.
  bool TerminalEchoes() const;
  // True once the terminal's echo is `echoes`; false after the time-out.
  bool WaitForTerminalEcho(bool echoes, int timeoutMs = 20000) const;
  // Everything the terminal has shown so far.
  std::string TerminalOutput();
  bool WriteInput(const std::string& bytes);
  void CloseInput();
  void Signal(int signal);
  // The exit status (128 + signal when killed by one); -1 when it still ran
  // after the time-out.
  int WaitForExit(int timeoutMs);
  std::string Stdout() const { return ReadWholeFile(dir_.file("stdout")); }
  std::string Stderr() const { return ReadWholeFile(dir_.file("stderr")); }
  pid_t pid() const { return pid_; }
  // Standard output split into lines.
  std::vector<std::string> Lines() const;
  // True once a whole line equal to `line` was written; false when the
  // program ended first or the time-out passed.
  bool WaitForLine(const std::string& line, int timeoutMs = 20000);
  // The same for standard error containing the text.
  bool WaitForStderr(const std::string& text, int timeoutMs = 20000);

 private:
  bool Launch(const std::vector<std::string>& argv, const std::string& terminal);

  TempDir dir_;
  pid_t pid_ = -1;
  int input_ = -1;
  int status_ = -1;
  int terminal_ = -1;  // our hold on the terminal's program side
  std::string shown_;
};

// build/tools/qvn-session
std::string QvnSessionPath();

}  // namespace qvn::test
