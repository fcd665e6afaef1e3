/*
 * Checks that other programs are started with their arguments intact and without a shell reading
 * them, and that failures to start are reported. A small script takes the place of the started
 * program and writes what it received to a file beside itself. Since that program runs on its own,
 * the tests wait for the file to appear and then compare its content.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

#include "foundation/shell_open.h"
#include "platform/file_system.h"
#include "platform/process_launch.h"
#include "platform/win_error.h"
#include "support/temp_dir.h"

using namespace qvn;
using qvn::test::ReadWholeFile;
using qvn::test::TempDir;

namespace {

// A stand-in program that writes its arguments, one per line, to a file.
std::string WriteRecorder(const TempDir& dir, const std::string& name) {
  // The count goes first, so a split or lost argument shows. The text is written to a temporary
  // name and then renamed, so the waiting test cannot read a half-written file.
  std::string script = dir.write(name,
                                 "#!/bin/sh\n"
                                 "out=\"$(dirname \"$0\")/args.txt\"\n"
                                 "printf '%s\\n' \"$#\" \"$@\" > \"$out.tmp\" && mv \"$out.tmp\" \"$out\"\n");
  chmod(script.c_str(), 0755);
  return script;
}

// The recorder's output, once it is there (the program runs on its own).
std::string WaitForFile(const std::string& path) {
  // The limit only keeps a failed start from hanging the test. The loop ends as soon as the file
  // is there.
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (!std::filesystem::exists(path) && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return ReadWholeFile(path);
}

}  // namespace

TEST(LaunchDetached, ArgumentsArriveWholeAndNothingIsInterpreted) {
  TempDir dir;
  std::string program = WriteRecorder(dir, "recorder");
  // Quotes, a command substitution, a pipe and a redirection: a shell would act on these, and the
  // touch would leave a file behind as proof.
  const std::string tricky = "a b \"c\" '$(touch " + dir.file("pwned") + ")'; `id` | > * \\ $HOME";
  ASSERT_TRUE(LaunchDetached(program, {tricky, "", "second"}));
  // Three arguments arrive. The empty one is the blank line between the other two.
  EXPECT_EQ(WaitForFile(dir.file("args.txt")), "3\n" + tricky + "\n\nsecond\n");
  EXPECT_FALSE(std::filesystem::exists(dir.file("pwned")));
  // The launcher reaped its helper and the program is not our child.
  errno = 0;
  // With ECHILD this process has no children at all, neither running nor waiting to be reaped.
  EXPECT_EQ(waitpid(-1, nullptr, WNOHANG), -1);
  EXPECT_EQ(errno, ECHILD);
}

TEST(LaunchDetached, ReportsWhatCannotStart) {
  TempDir dir;
  EXPECT_FALSE(LaunchDetached("qvn-no-such-program-anywhere", {}));
  EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
  std::string notExecutable = dir.write("plain", "#!/bin/sh\n");
  // The content is a valid script, so only the missing execute permission can make the start fail.
  chmod(notExecutable.c_str(), 0644);
  EXPECT_FALSE(LaunchDetached(notExecutable, {}));
  EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
}

TEST(ShellOpen, RunsXdgOpenWithThePathAsOneArgument) {
  TempDir dir;
  WriteRecorder(dir, "xdg-open");
  const char* oldPath = std::getenv("PATH");
  std::string saved = oldPath ? oldPath : "";
  // The recorder's folder goes in front, so it is found before any real xdg-open. The old entries
  // stay because the script itself needs dirname and mv.
  setenv("PATH", (dir.path() + ":" + saved).c_str(), 1);
  std::u16string target = WidePath(dir.file("my folder; rm -rf x"));
  bool started = ShellOpen(target.c_str());
  std::string args = WaitForFile(dir.file("args.txt"));
  // Without this the second wait would find the first run's file at once and return the old
  // arguments.
  std::filesystem::remove(dir.file("args.txt"));
  bool dashStarted = ShellOpen(u"-help");
  std::string dashArgs = WaitForFile(dir.file("args.txt"));
  // The variable belongs to the whole process, so it is put back before the results are checked.
  setenv("PATH", saved.c_str(), 1);
  EXPECT_TRUE(started);
  EXPECT_EQ(args, "1\n" + dir.file("my folder; rm -rf x") + "\n");
  EXPECT_TRUE(dashStarted);
  EXPECT_EQ(dashArgs, "1\n./-help\n");  // never read as an option
  EXPECT_FALSE(ShellOpen(u""));
}
