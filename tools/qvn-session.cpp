// qvn-session: runs one session profile without a window, the way the main
// window does: every connection-log line goes to standard output as it
// happens, prompts go to standard error and are answered from standard
// input (without echo on a terminal when the prompt is masked), and SIGINT
// or SIGTERM stops the session cleanly.
//
//   qvn-session [--home DIR] [--yes] PROFILE
//
// Exit status: 0 after a clean stop of a session that became ready, 1 when
// the session failed or ended on its own, 2 for bad arguments.

#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>

#include "foundation/app_settings.h"
#include "foundation/system_error_text.h"
#include "foundation/wide_string.h"
#include "platform/code_page.h"
#include "platform/message_box_flags.h"
#include "platform/poll_event.h"
#include "ssh/settings/app_options.h"
#include "ssh/gateway/gateway_session.h"
#include "ssh/session/session_callback.h"
#include "ssh/session/session_event_text.h"
#include "ssh/settings/session_profile_reader.h"

using namespace qvn;

namespace {

constexpr char kUsage[] = "usage: qvn-session [--home DIR] [--yes] PROFILE\n";

int gSignalPipe[2] = {-1, -1};

// The terminal's settings while a masked prompt has echo turned off; the
// signal handlers put them back (tcsetattr may be called from a handler).
struct termios gSavedTerminal;
std::atomic<bool> gEchoOff{false};

void RestoreTerminal() {
  if (gEchoOff.exchange(false)) ::tcsetattr(STDIN_FILENO, TCSANOW, &gSavedTerminal);
}

void OnSignal(int) {
  RestoreTerminal();
  const char c = 's';
  [[maybe_unused]] ssize_t n = ::write(gSignalPipe[1], &c, 1);
}

// Signals that end the program: the terminal gets its echo back, then the
// signal goes on to what handled it before (the default action, or a
// sanitizer's report).
constexpr int kFatalSignals[] = {SIGHUP, SIGQUIT, SIGABRT, SIGSEGV, SIGBUS, SIGFPE, SIGILL};
struct sigaction gPreviousAction[NSIG];

void OnFatalSignal(int signal) {
  RestoreTerminal();
  ::sigaction(signal, &gPreviousAction[signal], nullptr);
  ::raise(signal);
}

// Echo off for a masked prompt when standard input is a terminal (the line
// ending is still echoed), back on when the prompt ends, however it ends.
class HiddenInput {
 public:
  explicit HiddenInput(bool masked) {
    struct termios current;
    if (!masked || !::isatty(STDIN_FILENO) || ::tcgetattr(STDIN_FILENO, &current) != 0) return;
    gSavedTerminal = current;
    current.c_lflag &= tcflag_t(~ECHO);
    current.c_lflag |= ECHONL;
    // Marked first, so a signal from here on restores the terminal; lines
    // typed ahead stay (they may be the answer).
    gEchoOff.store(true);
    hidden_ = ::tcsetattr(STDIN_FILENO, TCSANOW, &current) == 0;
  }
  ~HiddenInput() {
    gEchoOff.store(false);
    if (hidden_) ::tcsetattr(STDIN_FILENO, TCSANOW, &gSavedTerminal);
  }
  HiddenInput(const HiddenInput&) = delete;
  HiddenInput& operator=(const HiddenInput&) = delete;

 private:
  bool hidden_ = false;
};

std::string Utf8(const IKwWideString& text) {
  IKwByteString bytes;
  bytes.AppendWideString(text.GetString(), CP_UTF8);
  return bytes.GetString();
}

bool IsFile(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool EndsWithQvn(const std::string& text) {
  return text.size() >= 4 && strcasecmp(text.c_str() + text.size() - 4, ".qvn") == 0;
}

struct Run {
  IKwGatewaySession* session = nullptr;
  bool acceptNewHostKey = false;
  std::atomic<bool> ready{false};
  std::atomic<bool> stopRequested{false};
  std::atomic<bool> inputEnded{false};
  PollEvent stopping;  // set on the first signal; ends any prompt
  PollEvent ended;
  std::mutex outputLock;

  void Line(const std::string& text) {
    std::lock_guard<std::mutex> lock(outputLock);
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
  }
  // A log text may hold several lines ("\r\n" between them).
  void Lines(const char* text) {
    std::string all(text);
    size_t start = 0;
    while (start <= all.size()) {
      size_t end = all.find('\n', start);
      std::string line = all.substr(start, end == std::string::npos ? std::string::npos : end - start);
      if (!line.empty() && line.back() == '\r') line.pop_back();
      if (end == std::string::npos) {
        if (!line.empty()) Line(line);
        break;
      }
      Line(line);
      start = end + 1;
    }
  }
};

Run gRun;

// One line from standard input; false on end of input or when a stop came
// first (both cancel the prompt).
bool ReadAnswer(std::string& answer) {
  answer.clear();
  for (;;) {
    pollfd fds[2] = {{STDIN_FILENO, POLLIN, 0}, {gRun.stopping.fd(), POLLIN, 0}};
    int r = ::poll(fds, 2, -1);
    if (r < 0 && errno == EINTR) continue;
    if (r < 0 || fds[1].revents) return false;
    char c;
    ssize_t n = ::read(STDIN_FILENO, &c, 1);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      gRun.inputEnded.store(true);
      return false;
    }
    if (c == '\n') {
      if (!answer.empty() && answer.back() == '\r') answer.pop_back();
      return true;
    }
    answer.push_back(c);
  }
}

void Prompt(IKwPromptRequest& request) {
  {
    std::lock_guard<std::mutex> lock(gRun.outputLock);
    if (request.caption) std::fprintf(stderr, "[%s]\n", request.caption);
    std::fprintf(stderr, "%s ", request.text ? request.text : "");
    std::fflush(stderr);
  }
  std::string answer;
  bool answered;
  {
    HiddenInput hidden(request.masked != 0);
    answered = ReadAnswer(answer);
  }
  if (!answered) {
    request.cancelled = 1;
    return;
  }
  request.answer.Empty();
  request.answer.AppendBytes(answer.data(), int32_t(answer.size()));
  std::fill(answer.begin(), answer.end(), '\0');
}

void MessageBox(IKwMessageBoxRequest& request) {
  const uint32_t type = request.style & MB_TYPEMASK;
  int32_t result = IDOK;
  if (type == MB_YESNO || type == MB_YESNOCANCEL) result = gRun.acceptNewHostKey ? IDYES : IDNO;
  if (type == MB_OKCANCEL) result = IDCANCEL;
  // A wrong pass phrase: the next input line is tried, unless the input
  // has ended (which cancels, as it cancels a prompt).
  if (type == MB_RETRYCANCEL) result = gRun.inputEnded.load() ? IDCANCEL : IDRETRY;
  std::lock_guard<std::mutex> lock(gRun.outputLock);
  if (request.caption) std::fprintf(stderr, "[%s]\n", request.caption);
  std::fprintf(stderr, "%s\n", request.text ? request.text : "");
  if (type == MB_YESNO || type == MB_YESNOCANCEL)
    std::fprintf(stderr, "-> %s\n", result == IDYES ? "yes (--yes)" : "no (run with --yes to accept)");
  if (type == MB_RETRYCANCEL) std::fprintf(stderr, "-> %s\n", result == IDRETRY ? "retry" : "cancel (end of input)");
  std::fflush(stderr);
  request.result = result;
}

// What the main window does when the session has started: the mappings
// that failed, and "Ready!" when at least one listens.
void OnSessionStarted() {
  gRun.Line("Applying port mappings...");
  int listening = 0;
  for (IKwPortMapping* m = gRun.session->localMappings.first; m; m = m->next) {
    if (m->lastError == 0) ++listening;
  }
  if (listening > 0) {
    gRun.ready.store(true);
    gRun.Line("Ready!");
    return;
  }
  for (IKwPortMapping* m = gRun.session->localMappings.first; m; m = m->next) {
    char line[64];
    std::snprintf(line, sizeof(line), "[ERROR] Local Port Number: %d", m->localPort);
    gRun.Line(line);
    IKwWideString text;
    FormatSystemError(text, uint32_t(m->lastError), true);
    gRun.Line(Utf8(text));
  }
  gRun.Line("");
  gRun.session->Stop();
  gRun.Line("No active port mappings found!");
}

int32_t OnEvent(int32_t code, intptr_t data, void*) {
  const IKwConnectionParams& p = gRun.session->settings.connectionParams;
  IKwByteString line;
  if (FormatSessionEventText(data, code, p.host.GetString(), p.ipText.GetString(), uint32_t(p.port), line))
    gRun.Lines(line.GetString());
  switch (code) {
    case kEventThreadEnded:
      if (data == kThreadEndedData) gRun.ended.Set();
      break;
    case kEventSessionStarted:
      OnSessionStarted();
      break;
    case kEventPrompt:
      Prompt(*reinterpret_cast<IKwPromptRequest*>(data));
      break;
    case kEventMessageBox:
      MessageBox(*reinterpret_cast<IKwMessageBoxRequest*>(data));
      break;
    default:
      break;  // no Login Agent without a window: look-ups find nothing
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const char* home = nullptr;
  const char* profile = nullptr;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--home") == 0 && i + 1 < argc) {
      home = argv[++i];
    } else if (std::strcmp(argv[i], "--yes") == 0) {
      gRun.acceptNewHostKey = true;
    } else if (argv[i][0] == '-' && argv[i][1] == '-') {
      std::fputs(kUsage, stderr);
      return 2;
    } else if (!profile) {
      profile = argv[i];
    } else {
      std::fputs(kUsage, stderr);
      return 2;
    }
  }
  if (!profile || !*profile || (home && !*home)) {
    std::fputs(kUsage, stderr);
    return 2;
  }
  if (::pipe(gSignalPipe) != 0) return 1;
  struct sigaction action {};
  action.sa_handler = OnSignal;
  sigemptyset(&action.sa_mask);
  sigaction(SIGINT, &action, nullptr);
  sigaction(SIGTERM, &action, nullptr);
  signal(SIGPIPE, SIG_IGN);
  struct sigaction fatal {};
  fatal.sa_handler = OnFatalSignal;
  sigemptyset(&fatal.sa_mask);
  for (int s : kFatalSignals) sigaction(s, &fatal, &gPreviousAction[s]);

  // The home folder and the profile, as at start-up.
  CAppSettings settings;
  IKwWideString argument, profileText;
  argument.AssignMultiByteString(profile, CP_UTF8);
  if (home) {
    IKwWideString homePath;
    homePath.AssignMultiByteString(home, CP_UTF8);
    settings.SetHomeFolder(homePath.GetString());
    profileText.AssignMultiByteString(profile, CP_UTF8);
  } else {
    settings.InitFromCommandLine(argument.GetString(), profileText);
  }
  SetAppSettings(&settings);
  // The options of that home: proxy server and cryptographic engine. The
  // Login Agent switch has nothing to act on without a window.
  IKwAppOptions options;
  LoadAppOptions(settings, options, nullptr);
  std::string path = Utf8(profileText);
  if (!IsFile(path)) {
    IKwWideString folder;
    settings.GetFolderPath(folder, kProfilesFolderKind);
    std::string candidate = Utf8(folder) + "/" + path;
    if (!EndsWithQvn(candidate)) candidate += ".qvn";
    if (IsFile(candidate)) path = candidate;
  }
  if (!IsFile(path)) {
    gRun.Lines(("File not found. \r\n(" + std::string(profile) + ")").c_str());
    return 1;
  }
  gRun.Line("Reading session configuration file: " + std::string(profile));

  int status = 1;
  {
    IKwGatewaySession session;
    gRun.session = &session;
    uint32_t bindAddress = kDefaultBindAddress;
    IKwProfileDisplay display;
    display.bindAddress = &bindAddress;
    IKwWideString path16;
    path16.AssignMultiByteString(path.c_str(), CP_UTF8);
    if (!ReadSessionProfile(display, session, path16.GetString())) {
      gRun.Line("Invalid or corrupted session configuration file.");
      gRun.Line("Connection to remote access gateway failed.");
      SetAppSettings(nullptr);
      return 1;
    }
    IKwConnectionParams& params = session.settings.connectionParams;
    if (params.user.IsEmpty()) {
      IKwPromptRequest request;
      std::string text = "User ID for " + std::string(profile) + " (" + params.host.GetString() + "):";
      request.text = text.c_str();
      request.caption = "Login | QVN (Quorvane)";
      request.masked = 0;
      Prompt(request);
      if (request.cancelled || request.answer.IsEmpty()) {
        gRun.Line("Connection to remote access gateway failed.");
        SetAppSettings(nullptr);
        return 1;
      }
      params.user.CopyFrom(request.answer);
    }
    params.callback = OnEvent;
    session.settings.proxy = options.proxySettings;
    if (!session.StartThread()) {
      gRun.Line("Invalid or corrupted session configuration file.");
      gRun.Line("Connection to remote access gateway failed.");
      SetAppSettings(nullptr);
      return 1;
    }
    // Until the session thread has ended; a signal stops the session, a
    // second one breaks its connection at once.
    for (;;) {
      pollfd fds[2] = {{gRun.ended.fd(), POLLIN, 0}, {gSignalPipe[0], POLLIN, 0}};
      int r = ::poll(fds, 2, -1);
      if (r < 0 && errno == EINTR) continue;
      if (r < 0 || fds[0].revents) break;
      if (fds[1].revents) {
        char c;
        [[maybe_unused]] ssize_t n = ::read(gSignalPipe[0], &c, 1);
        gRun.stopRequested.store(true);
        gRun.stopping.Set();
        session.Stop();
      }
    }
    status = gRun.ready.load() && gRun.stopRequested.load() ? 0 : 1;
  }  // the destructor waits for the session thread (bounded)
  SetAppSettings(nullptr);
  return status;
}
