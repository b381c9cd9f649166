#include "door/caller_line.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <optional>

#include "door/hangup_signals.h"
#include "store/numbers.h"
#include "store/run_error.h"

namespace kx::door {

namespace {

// The termios speed for bits per second; unknown speeds run at 9600.
speed_t SpeedCode(int baud) {
  switch (baud) {
    case 300: return B300;
    case 600: return B600;
    case 1200: return B1200;
    case 1800: return B1800;
    case 2400: return B2400;
    case 4800: return B4800;
    case 9600: return B9600;
    case 19200: return B19200;
    case 38400: return B38400;
    case 57600: return B57600;
    case 115200: return B115200;
    default: return B9600;
  }
}

std::string ErrnoText(int err) { return std::strerror(err); }

// A line on file descriptors: bytes from the caller come in on in_fd, bytes
// to the caller go out on out_fd (the same descriptor for a serial device).
class FdLine : public Line {
 public:
  FdLine(int in_fd, int out_fd, std::string name)
      : in_fd_(in_fd), out_fd_(out_fd), name_(std::move(name)) {
    // A device that reports its modem lines tells the carrier by DCD; on one
    // that does not (a pseudo-terminal, a pipe, a socket) a hang-up is the end.
    int bits = 0;
    modem_signals_ = ::ioctl(in_fd_, TIOCMGET, &bits) == 0;
  }

  void Write(std::string_view bytes) override {
    std::size_t done = 0;
    while (done < bytes.size() && !lost_) {
      // The BBS's hang-up ends the write at once: the caller is gone.
      if (HangupSignalled()) return;
      const ssize_t n = ::write(out_fd_, bytes.data() + done, bytes.size() - done);
      if (n > 0) {
        done += static_cast<std::size_t>(n);
        continue;
      }
      const int err = n < 0 ? errno : EAGAIN;
      if (err == EINTR) continue;
      if (err == EAGAIN || err == EWOULDBLOCK) {
        WaitWritable();
        continue;
      }
      if (err == EIO || err == EPIPE || err == ECONNRESET) {
        lost_ = true;  // the line hung up under the write
        return;
      }
      throw RunError(kDeviceIo, name_ + ": write failed: " + ErrnoText(err));
    }
  }

  bool Waiting() override {
    Fill();
    return head_ < tail_;
  }

  int ReadByte() override {
    Fill();
    if (head_ >= tail_) return -1;
    return buffer_[head_++];
  }

  bool Carrier() override {
    if (lost_ || HangupSignalled()) return false;
    if (modem_signals_) {
      int bits = 0;
      if (::ioctl(in_fd_, TIOCMGET, &bits) == 0) {
        if ((bits & TIOCM_CAR) == 0) lost_ = true;
      } else if (errno == EIO) {
        lost_ = true;
      }
      return !lost_;
    }
    // No modem lines: a hang-up of either direction is the end of the call.
    std::array<pollfd, 2> fds{};
    fds[0] = pollfd{in_fd_, static_cast<short>(POLLIN | POLLRDHUP), 0};
    nfds_t count = 1;
    if (out_fd_ != in_fd_) fds[count++] = pollfd{out_fd_, 0, 0};
    if (::poll(fds.data(), count, 0) > 0) {
      for (nfds_t i = 0; i < count; ++i) {
        if (fds[i].revents & (POLLHUP | POLLERR | POLLNVAL | POLLRDHUP)) lost_ = true;
      }
    }
    return !lost_;
  }

  int PollFd() const override { return in_fd_; }

 protected:
  bool lost() const { return lost_; }

  int in_fd_;
  int out_fd_;

 private:
  // Refills the buffer from the line without blocking once it is empty.
  void Fill() {
    if (head_ < tail_ || lost_) return;
    head_ = tail_ = 0;
    pollfd p{in_fd_, POLLIN, 0};
    const int ready = ::poll(&p, 1, 0);
    if (ready < 0) {
      if (errno == EINTR) return;
      throw RunError(kDeviceIo, name_ + ": poll failed: " + ErrnoText(errno));
    }
    if (ready == 0) return;
    if (p.revents & POLLNVAL) {
      lost_ = true;
      return;
    }
    const ssize_t n = ::read(in_fd_, buffer_.data(), buffer_.size());
    if (n > 0) {
      tail_ = static_cast<std::size_t>(n);
    } else if (n == 0) {
      lost_ = true;  // end of input: the caller's side closed
    } else if (errno == EIO) {
      lost_ = true;
    } else if (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) {
      throw RunError(kDeviceIo, name_ + ": read failed: " + ErrnoText(errno));
    }
  }

  // Sleeps until the line takes more output, a second at most (so that a
  // hang-up signal is seen).
  void WaitWritable() {
    pollfd p{out_fd_, POLLOUT, 0};
    ::poll(&p, 1, 1000);
  }

  std::string name_;                   // for error texts: "COM1: /dev/ttyS0"
  bool modem_signals_ = false;         // DCD can be read
  bool lost_ = false;                  // the carrier is gone for good
  std::array<uint8_t, 256> buffer_{};  // bytes read, not yet handed out
  std::size_t head_ = 0;               // next byte to hand out
  std::size_t tail_ = 0;               // end of the bytes read
};

// A serial device the door opened itself.
class SerialLine final : public FdLine {
 public:
  SerialLine(int fd, std::string name) : FdLine(fd, fd, std::move(name)) {}
  ~SerialLine() override {
    // Let the last words reach the caller; the modem is not hung up (HUPCL is
    // off), since the caller goes back to the BBS.
    if (Carrier()) ::tcdrain(in_fd_);
    ::close(in_fd_);
  }
};

// The program's own standard input and output. A terminal there is set raw
// for the call and given back as it was.
class StdioLine final : public FdLine {
 public:
  StdioLine() : FdLine(STDIN_FILENO, STDOUT_FILENO, "standard input/output") {
    termios t{};
    if (::isatty(in_fd_) && ::tcgetattr(in_fd_, &t) == 0) {
      saved_ = t;
      ::cfmakeraw(&t);
      t.c_cc[VMIN] = 1;
      t.c_cc[VTIME] = 0;
      ::tcsetattr(in_fd_, TCSANOW, &t);
    }
  }
  ~StdioLine() override {
    if (saved_ && !lost()) ::tcsetattr(in_fd_, TCSANOW, &*saved_);
  }

 private:
  std::optional<termios> saved_;  // the terminal's settings before the call
};

}  // namespace

std::string CallerDevicePath(std::string_view com_port) {
  std::string port(com_port);
  if (!port.empty() && port.back() == ':') port.pop_back();
  port = UpperCase(port);
  const char* variable = nullptr;
  const char* fallback = nullptr;
  if (port == "COM1") {
    variable = "KX50_COM1";
    fallback = "/dev/ttyS0";
  } else if (port == "COM2") {
    variable = "KX50_COM2";
    fallback = "/dev/ttyS1";
  } else {
    throw RunError(kBadFileName, "no caller's line is named " + std::string(com_port));
  }
  const char* value = std::getenv(variable);
  return value != nullptr ? std::string(value) : std::string(fallback);
}

bool CallerLineIsStdio(std::string_view com_port) {
  try {
    return CallerDevicePath(com_port) == "-";
  } catch (const RunError&) {
    return false;
  }
}

std::unique_ptr<Line> OpenCallerLine(std::string_view com_port, int baud) {
  const std::string path = CallerDevicePath(com_port);
  if (path == "-") return std::make_unique<StdioLine>();
  std::string name(com_port);
  name += " " + path;

  // Open without waiting for carrier and without taking the device as the
  // program's controlling terminal.
  const int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    const int err = errno;
    const std::string detail = name + ": " + ErrnoText(err);
    if (err == ENOENT || err == ENOTDIR) throw RunError(kBadFileName, detail);
    if (err == EACCES || err == EPERM) throw RunError(kPermissionDenied, detail);
    throw RunError(kDeviceIo, detail);
  }
  termios t{};
  if (::tcgetattr(fd, &t) != 0) {
    const int err = errno;
    ::close(fd);
    throw RunError(kDeviceIo, name + ": not a serial device: " + ErrnoText(err));
  }
  // Raw 8N1 at the caller's speed; modem lines ignored (no wait for carrier,
  // CTS or DSR), no hardware or XON/XOFF flow control, no hang-up on close.
  ::cfmakeraw(&t);
  t.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB | CSTOPB | CRTSCTS | HUPCL);
  t.c_cflag |= CS8 | CLOCAL | CREAD;
  t.c_iflag &= ~static_cast<tcflag_t>(IXON | IXOFF | IXANY);
  t.c_cc[VMIN] = 1;
  t.c_cc[VTIME] = 0;
  const speed_t speed = SpeedCode(baud);
  ::cfsetispeed(&t, speed);
  ::cfsetospeed(&t, speed);
  if (::tcsetattr(fd, TCSANOW, &t) != 0) {
    const int err = errno;
    ::close(fd);
    throw RunError(kDeviceIo, name + ": cannot set the line: " + ErrnoText(err));
  }
  return std::make_unique<SerialLine>(fd, name);
}

}  // namespace kx::door
