#include "platform/serial_port.h"

#include <fcntl.h>
#include <linux/serial.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

namespace qvn {
namespace {

// The options have no speed; every modem of the last decades takes this one
// and adapts its line rate on its own.
constexpr speed_t kLineSpeed = B115200;

bool HasNoUart(int fd) {
  // Only real serial drivers answer TIOCGSERIAL; the standard 8250 driver
  // creates ttyS nodes for every possible port and marks the empty ones.
  serial_struct info{};
  return ::ioctl(fd, TIOCGSERIAL, &info) == 0 && info.type == PORT_UNKNOWN;
}

termios RawLineSettings(const termios& from) {
  termios t = from;
  ::cfmakeraw(&t);
  t.c_cflag &= ~(CSIZE | PARENB | CSTOPB);
  t.c_cflag |= CS8 | CREAD | CLOCAL | CRTSCTS;
  t.c_cc[VMIN] = 0;
  t.c_cc[VTIME] = 0;
  ::cfsetispeed(&t, kLineSpeed);
  ::cfsetospeed(&t, kLineSpeed);
  return t;
}

bool DeviceGone(int err) { return err == EIO || err == ENXIO || err == ENODEV || err == EPIPE; }

// Waits for `events` on the line or one of the stop events (which win).
IoStatus WaitLine(int fd, short events, Deadline deadline, std::initializer_list<const PollEvent*> stops,
                  short* revents) {
  pollfd p[8];
  nfds_t n = 0;
  p[n++] = {fd, events, 0};
  for (const PollEvent* stop : stops) {
    if (stop && n < 8) p[n++] = {stop->fd(), POLLIN, 0};
  }
  for (;;) {
    int r = ::poll(p, n, deadline.PollTimeoutMs());
    if (r < 0) {
      if (errno == EINTR) continue;
      return IoStatus::kError;
    }
    for (nfds_t i = 1; i < n; ++i) {
      if (p[i].revents & POLLIN) return IoStatus::kStopped;
    }
    if (r == 0) return IoStatus::kTimedOut;
    *revents = p[0].revents;
    if (p[0].revents & POLLNVAL) return IoStatus::kError;
    return IoStatus::kOk;
  }
}

}  // namespace

std::shared_ptr<SerialPort> SerialPort::Open(const std::string& path, SerialOpenStatus* status) {
  SerialOpenStatus ignored;
  if (!status) status = &ignored;
  int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    *status = errno == EBUSY ? SerialOpenStatus::kInUse : SerialOpenStatus::kError;
    return nullptr;
  }
  auto fail = [&](SerialOpenStatus why) {
    int err = errno;
    ::close(fd);
    errno = err;
    *status = why;
    return nullptr;
  };
  termios saved{};
  if (::tcgetattr(fd, &saved) != 0 || HasNoUart(fd)) return fail(SerialOpenStatus::kNotSerial);
  // The lock comes before any change, so a line in use is left as it is.
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    return fail(errno == EWOULDBLOCK ? SerialOpenStatus::kInUse : SerialOpenStatus::kError);
  }
  termios raw = RawLineSettings(saved);
  if (::tcsetattr(fd, TCSANOW, &raw) != 0) return fail(SerialOpenStatus::kError);
  *status = SerialOpenStatus::kOk;
  return std::make_shared<SerialPort>(Private{}, fd, saved);
}

SerialPort::SerialPort(Private, int fd, const termios& saved) : fd_(fd), saved_(saved) {}

SerialPort::~SerialPort() {
  // Output that flow control still holds is thrown away: close() would
  // otherwise wait for it to drain (up to half a minute on a UART whose CTS
  // stays low). For the same reason the settings go back with TCSANOW.
  ::tcflush(fd_, TCIOFLUSH);
  ::tcsetattr(fd_, TCSANOW, &saved_);
  ::close(fd_);
}

IoResult SerialPort::Read(void* buffer, size_t max, Deadline deadline,
                          std::initializer_list<const PollEvent*> stops) {
  for (;;) {
    short revents = 0;
    IoStatus waited = WaitLine(fd_, POLLIN, deadline, stops, &revents);
    if (waited != IoStatus::kOk) return {waited, 0};
    ssize_t n = ::read(fd_, buffer, max);
    if (n > 0) return {IoStatus::kOk, size_t(n)};
    if (n == 0) {
      // With VMIN 0 an empty read is normal only while no input is signalled.
      if (revents & (POLLHUP | POLLERR | POLLIN)) return {IoStatus::kClosed, 0};
      continue;
    }
    if (errno == EINTR) continue;
    if (errno == EAGAIN) {
      if (revents & (POLLHUP | POLLERR)) return {IoStatus::kClosed, 0};
      continue;
    }
    return {DeviceGone(errno) ? IoStatus::kClosed : IoStatus::kError, 0};
  }
}

IoResult SerialPort::WriteAll(const void* data, size_t n, Deadline deadline, const PollEvent* stop) {
  const char* p = static_cast<const char*>(data);
  size_t done = 0;
  while (done < n) {
    ssize_t w = ::write(fd_, p + done, n - done);
    if (w > 0) {
      done += size_t(w);
      lastWrite_.store(std::chrono::steady_clock::now().time_since_epoch().count(), std::memory_order_relaxed);
      continue;
    }
    if (w < 0 && errno == EINTR) continue;
    if (w < 0 && errno != EAGAIN) return {DeviceGone(errno) ? IoStatus::kClosed : IoStatus::kError, done};
    short revents = 0;
    IoStatus waited = WaitLine(fd_, POLLOUT, deadline, {stop}, &revents);
    if (waited != IoStatus::kOk) return {waited, done};
    if ((revents & (POLLHUP | POLLERR)) && !(revents & POLLOUT)) return {IoStatus::kClosed, done};
  }
  return {IoStatus::kOk, done};
}

std::chrono::steady_clock::time_point SerialPort::LastWrite() const {
  return std::chrono::steady_clock::time_point(
      std::chrono::steady_clock::duration(lastWrite_.load(std::memory_order_relaxed)));
}

bool SerialPort::SetBreak(bool on) { return ::ioctl(fd_, on ? TIOCSBRK : TIOCCBRK) == 0; }

void SerialPort::DiscardOutput() { ::tcflush(fd_, TCOFLUSH); }

SerialPort::Carrier SerialPort::ReadCarrier() const {
  int lines = 0;
  if (::ioctl(fd_, TIOCMGET, &lines) != 0) return Carrier::kUnknown;
  return (lines & TIOCM_CAR) ? Carrier::kOn : Carrier::kOff;
}

}  // namespace qvn
