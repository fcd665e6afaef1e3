// The serial line of the modem link, on a pseudo-terminal made for each case.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>

#include "platform/serial_port.h"
#include "support/pseudo_terminal.h"
#include "support/temp_dir.h"

using namespace qvn;
using namespace qvn::test;
using namespace std::chrono_literals;

namespace {

// Polls the far end until n bytes are in or the time is up, and returns what it has either way.
// The text can be shorter than n, or longer, since one read takes up to 4096 bytes. A read that
// gives 0 or an error counts as nothing yet. The time is checked only between reads, so it bounds
// the call only if far does not block.
std::string ReadFar(int far, size_t n, std::chrono::milliseconds within = 5s) {
  std::string got;
  auto deadline = std::chrono::steady_clock::now() + within;
  char buffer[4096];
  while (got.size() < n && std::chrono::steady_clock::now() < deadline) {
    ssize_t r = ::read(far, buffer, sizeof(buffer));
    if (r > 0) {
      got.append(buffer, size_t(r));
    } else {
      std::this_thread::sleep_for(1ms);
    }
  }
  return got;
}

TEST(SerialPort, OpensExclusivelyAndRefusesWhatIsNoSerialLine) {
  PseudoTerminal pty;
  TempDir dir;
  std::string file = dir.write("not-a-tty", "x");
  struct Case {
    std::string path;
    SerialOpenStatus status;
  } cases[] = {
      {file, SerialOpenStatus::kNotSerial},
      {dir.file("missing"), SerialOpenStatus::kError},
  };
  for (const Case& c : cases) {
    // Starts at kOk, which neither case expects, so an Open that left the status alone would fail
    // here.
    SerialOpenStatus status = SerialOpenStatus::kOk;
    EXPECT_EQ(SerialPort::Open(c.path, &status), nullptr) << c.path;
    EXPECT_EQ(status, c.status) << c.path;
  }

  SerialOpenStatus status;
  std::shared_ptr<SerialPort> first = SerialPort::Open(pty.path(), &status);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(status, SerialOpenStatus::kOk);
  EXPECT_EQ(SerialPort::Open(pty.path(), &status), nullptr);
  EXPECT_EQ(status, SerialOpenStatus::kInUse);
  first.reset();
  EXPECT_NE(SerialPort::Open(pty.path(), &status), nullptr) << "the lock goes with the port";
}

TEST(SerialPort, IsRawWhileOpenAndPutsTheSettingsBack) {
  PseudoTerminal pty;
  // A second descriptor on the same line. Terminal settings belong to the device, not to a
  // descriptor, so it sees what Open changes and can still look after the port is gone.
  int probe = ::open(pty.path().c_str(), O_RDWR | O_NOCTTY);
  ASSERT_GE(probe, 0);
  termios cooked{};
  ASSERT_EQ(::tcgetattr(probe, &cooked), 0);
  // Switched on first, so that the raw checks below cannot pass merely because the line began that
  // way.
  cooked.c_lflag |= ICANON | ECHO;
  cooked.c_iflag |= ICRNL;
  ASSERT_EQ(::tcsetattr(probe, TCSANOW, &cooked), 0);
  {
    std::shared_ptr<SerialPort> port = SerialPort::Open(pty.path(), nullptr);
    ASSERT_NE(port, nullptr);
    termios now{};
    ::tcgetattr(probe, &now);
    EXPECT_EQ(now.c_lflag & (ICANON | ECHO), 0u);
    EXPECT_EQ(now.c_cflag & CSIZE, tcflag_t(CS8));
    EXPECT_EQ(now.c_cflag & (PARENB | CSTOPB), 0u);
    EXPECT_NE(now.c_cflag & CLOCAL, 0u);
    // Every byte passes unchanged: CR is not turned into LF, nothing echoes.
    std::string all;
    // All 256 values include those a cooked line would act on, such as 0x03, 0x04 and 0x0D.
    for (int b = 0; b < 256; ++b) all += char(b);
    ASSERT_EQ(::write(pty.far(), all.data(), all.size()), ssize_t(all.size()));
    std::string got;
    char buffer[512];
    while (got.size() < all.size()) {
      IoResult r = port->Read(buffer, sizeof(buffer), Deadline::AfterMs(5000));
      ASSERT_TRUE(r.ok());
      got.append(buffer, r.bytes);
    }
    EXPECT_EQ(got, all);
    // Must come before WriteAll, whose own bytes would turn up here too. With nothing to read, it
    // waits the full 200 ms.
    EXPECT_EQ(ReadFar(pty.far(), 1, 200ms), "") << "nothing echoed";
    ASSERT_TRUE(port->WriteAll(all.data(), all.size(), Deadline::AfterMs(5000)).ok());
    EXPECT_EQ(ReadFar(pty.far(), all.size()), all);
    EXPECT_EQ(port->ReadCarrier(), SerialPort::Carrier::kUnknown) << "a pty has no modem-status lines";
    EXPECT_TRUE(port->SetBreak(true));
    EXPECT_TRUE(port->SetBreak(false));
  }
  termios after{};
  ::tcgetattr(probe, &after);
  EXPECT_NE(after.c_lflag & ICANON, 0u);
  EXPECT_NE(after.c_iflag & ICRNL, 0u);
  ::close(probe);
}

TEST(SerialPort, WaitsEndOnTimeStopOrTheDeviceGoing) {
  PseudoTerminal pty;
  std::shared_ptr<SerialPort> port = SerialPort::Open(pty.path(), nullptr);
  ASSERT_NE(port, nullptr);
  char buffer[64];

  auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(port->Read(buffer, sizeof(buffer), Deadline::AfterMs(200)).status, IoStatus::kTimedOut);
  EXPECT_GE(std::chrono::steady_clock::now() - start, 190ms);

  PollEvent stop;
  std::thread setter([&] {
    std::this_thread::sleep_for(100ms);
    stop.Set();
  });
  start = std::chrono::steady_clock::now();
  // With no deadline, only the stop event can end this read; nothing is sent from the far end.
  EXPECT_EQ(port->Read(buffer, sizeof(buffer), Deadline::Never(), {&stop}).status, IoStatus::kStopped);
  EXPECT_LT(std::chrono::steady_clock::now() - start, 5s);
  setter.join();

  // Nobody reads the far end: the line fills and a write ends at its
  // deadline (or its stop), telling how much went out.
  stop.Reset();
  // 1 MiB is far more than a pseudo-terminal buffers, so the write gets some bytes out and then
  // stalls.
  std::string block(1 << 20, 'q');
  IoResult w = port->WriteAll(block.data(), block.size(), Deadline::AfterMs(300));
  EXPECT_EQ(w.status, IoStatus::kTimedOut);
  EXPECT_GT(w.bytes, 0u);
  EXPECT_LT(w.bytes, block.size());
  stop.Set();
  // The line is still full from the write before, so this one ends by the stop and not by
  // finishing.
  EXPECT_EQ(port->WriteAll(block.data(), block.size(), Deadline::Never(), &stop).status, IoStatus::kStopped);

  pty.CloseFar();
  EXPECT_EQ(port->Read(buffer, sizeof(buffer), Deadline::AfterMs(5000)).status, IoStatus::kClosed);
  EXPECT_EQ(port->WriteAll("x", 1, Deadline::AfterMs(5000)).status, IoStatus::kClosed);
}

}  // namespace
