#pragma once
// SerialPort: a serial line held for a modem (a UART, a USB modem, a
// pseudo-terminal in tests): exclusive, raw 8N1, non-blocking.
//
//   - Exclusive: an flock() on the device, taken without waiting. A second
//     opener (in this program or in any other that keeps the convention) is
//     refused with kInUse. TIOCEXCL is not used because it does not stop
//     root; a device that someone else opened with TIOCEXCL (EBUSY) also
//     counts as in use.
//   - Raw 8N1 at one fixed speed, receiver on, modem-control lines ignored
//     for reading (CLOCAL): the carrier is watched through ReadCarrier, so a
//     dropped carrier never turns into an end of file under the reader.
//     RTS/CTS flow control is on, since a modem whose line is slower than
//     the serial speed would otherwise drop what it cannot buffer.
//   - Every wait takes a deadline and the events that end it early (Stop),
//     so no thread blocks on the line beyond what its owner allows.
//
// The closing rule of sockets holds here too: the descriptor is closed only
// by the destructor, i.e. when the last holder lets go (hold a port that
// several threads use by shared_ptr). The destructor puts the line settings
// back as they were, which on a real port also drops DTR when the device
// asks for that (HUPCL).

#include <termios.h>

#include <atomic>
#include <chrono>
#include <cstddef>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "platform/deadline.h"
#include "platform/poll_event.h"
#include "platform/socket_io.h"

namespace qvn {

enum class SerialOpenStatus {
  kOk,
  kInUse,      // another opener holds the line
  kNotSerial,  // not a terminal, or a serial node without a UART behind it
  kError,      // missing, no access, settings refused; errno says why
};

class SerialPort {
  struct Private {};

 public:
  // Opens the device for the modem link; null with the reason in *status.
  static std::shared_ptr<SerialPort> Open(const std::string& path, SerialOpenStatus* status);

  SerialPort(Private, int fd, const termios& saved);
  ~SerialPort();
  SerialPort(const SerialPort&) = delete;
  SerialPort& operator=(const SerialPort&) = delete;

  // Whatever is there, up to max bytes, once the line is readable.
  //   kOk: bytes > 0; kTimedOut: the deadline passed; kStopped: one of the
  //   stop events is set (it wins a tie with input); kClosed: the device went
  //   away (hang-up, I/O error, end of file: a modem unplugged, the far end
  //   of a pseudo-terminal closed); kError: anything else.
  IoResult Read(void* buffer, size_t max, Deadline deadline,
                std::initializer_list<const PollEvent*> stops = {});
  // All n bytes, looping over short writes; bytes tells how many went out
  // when it fails (kTimedOut, kStopped, kClosed, kError as for Read).
  IoResult WriteAll(const void* data, size_t n, Deadline deadline, const PollEvent* stop = nullptr);

  // When bytes last went out (any thread's write); the epoch before any.
  std::chrono::steady_clock::time_point LastWrite() const;

  // Starts or ends a BREAK condition on the line.
  bool SetBreak(bool on);
  // Throws away output not yet sent.
  void DiscardOutput();

  enum class Carrier { kUnknown, kOff, kOn };
  // Data carrier detect; kUnknown for a device without modem-status lines
  // (a pseudo-terminal, a three-wire adapter).
  Carrier ReadCarrier() const;

 private:
  int fd_;
  termios saved_;
  std::atomic<std::chrono::steady_clock::rep> lastWrite_{0};
};

// The serial device nodes of this machine, in the order the modem lines are
// listed: /dev/serial/by-id/* (by name), then /dev/ttyUSB*, /dev/ttyACM* and
// /dev/ttyS* (each by number). A node that a by-id link points to is listed
// once, under the by-id name, which stays the same across reboots.
std::vector<std::string> ListSerialDeviceNodes();

}  // namespace qvn
