#include "door/caller_line.h"

#include <fcntl.h>
#include <netdb.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <deque>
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
      const ssize_t n = WriteSome(bytes.data() + done, bytes.size() - done);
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
      if (err == EIO || err == EPIPE || err == ECONNRESET || err == ENOTCONN || err == ETIMEDOUT) {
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
  // Writes what the line takes of n bytes without blocking for long; as write(2).
  virtual ssize_t WriteSome(const char* data, std::size_t n) { return ::write(out_fd_, data, n); }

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
    } else if (errno == EIO || errno == ECONNRESET || errno == ENOTCONN || errno == ETIMEDOUT) {
      lost_ = true;  // the line or the connection broke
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


// A connection to the caller over a socket: an inherited one (fd:N) or one
// the door made to a port the BBS opened (tcp:HOST:PORT). Telnet runs on it:
// the caller's option negotiation is dropped, a data byte 255 goes out
// doubled, and CR NUL or CR LF from the caller is one CR. The carrier is the
// connection: closed or reset by the other side, the caller is gone.
class SocketLine final : public FdLine {
 public:
  // owned: the door made the connection and ends it; an inherited socket is
  // the BBS's, which goes on with the caller after the door.
  SocketLine(int fd, std::string name, bool owned) : FdLine(fd, fd, std::move(name)), owned_(owned) {}
  ~SocketLine() override {
    if (owned_) {
      // Our side is done; the rest the BBS still sends is read and dropped
      // (a second at most), so that closing does not reset the connection
      // before the last words are through.
      ::shutdown(in_fd_, SHUT_WR);
      std::array<char, 256> sink{};
      for (int rounds = 0; rounds < 10; ++rounds) {
        pollfd p{in_fd_, POLLIN, 0};
        if (::poll(&p, 1, 100) <= 0) continue;
        if (::recv(in_fd_, sink.data(), sink.size(), MSG_DONTWAIT) <= 0) break;
      }
    }
    ::close(in_fd_);
  }

  void Write(std::string_view bytes) override {
    if (bytes.find('\xFF') == std::string_view::npos) {
      FdLine::Write(bytes);
      return;
    }
    // IAC is telnet's escape: a data byte 255 is sent twice.
    std::string doubled;
    doubled.reserve(bytes.size() + 8);
    for (const char ch : bytes) {
      doubled += ch;
      if (ch == '\xFF') doubled += ch;
    }
    FdLine::Write(doubled);
  }

  bool Waiting() override {
    Pump();
    return !data_.empty();
  }

  int ReadByte() override {
    Pump();
    if (data_.empty()) return -1;
    const int byte = data_.front();
    data_.pop_front();
    return byte;
  }

 protected:
  ssize_t WriteSome(const char* data, std::size_t n) override {
    // No SIGPIPE from a closed connection, and no wait inside the kernel: a
    // full socket is waited on by the line's own loop.
    return ::send(out_fd_, data, n, MSG_NOSIGNAL | MSG_DONTWAIT);
  }

 private:
  static constexpr uint8_t kIac = 255;
  static constexpr uint8_t kSb = 250;   // subnegotiation begins
  static constexpr uint8_t kSe = 240;   // subnegotiation ends
  static constexpr uint8_t kWill = 251;  // WILL, WONT, DO, DONT: 251..254
  static constexpr std::size_t kMaxSubnegotiation = 1024;  // bytes; a longer one is taken as ended

  enum class State : uint8_t { kData, kIac, kOption, kSub, kSubIac };

  // Moves every byte waiting on the socket through the telnet reader.
  void Pump() {
    while (FdLine::Waiting()) Take(static_cast<uint8_t>(FdLine::ReadByte()));
  }

  // One byte from the socket: data for the game, or part of a telnet command.
  void Take(uint8_t byte) {
    switch (state_) {
      case State::kData:
        if (byte == kIac) {
          state_ = State::kIac;
        } else {
          Data(byte);
        }
        return;
      case State::kIac:
        if (byte == kIac) {
          state_ = State::kData;
          Data(byte);  // IAC IAC: the data byte 255
        } else if (byte >= kWill) {
          state_ = State::kOption;
        } else if (byte == kSb) {
          state_ = State::kSub;
          sub_length_ = 0;
        } else {
          state_ = State::kData;  // a two-byte command (NOP, GA, AYT, ...): dropped
        }
        return;
      case State::kOption:
        state_ = State::kData;  // the option the caller offers or asks for: dropped
        return;
      case State::kSub:
        if (byte == kIac) {
          state_ = State::kSubIac;
        } else if (++sub_length_ > kMaxSubnegotiation) {
          state_ = State::kData;  // never ended: the caller's keys are not held back for ever
        }
        return;
      case State::kSubIac:
        state_ = byte == kSe ? State::kData : State::kSub;
        return;
    }
  }

  // A data byte: the NUL or LF after a CR belongs to the CR.
  void Data(uint8_t byte) {
    const bool after_cr = after_cr_;
    after_cr_ = byte == '\r';
    if (after_cr && (byte == 0 || byte == '\n')) return;
    data_.push_back(byte);
  }

  bool owned_;
  State state_ = State::kData;
  std::size_t sub_length_ = 0;  // bytes of the subnegotiation read so far
  bool after_cr_ = false;       // the last data byte was a CR
  std::deque<uint8_t> data_;    // data bytes for the game, not yet handed out
};

// The descriptor of "fd:N": an open socket the BBS handed down. Anything else
// is "Bad file name specified", naming what is wrong.
int InheritedSocket(const std::string& name, std::string_view number) {
  std::string digits(number);
  const bool all_digits = !digits.empty() && digits.size() <= 9 &&
                          digits.find_first_not_of("0123456789") == std::string::npos;
  if (!all_digits) throw RunError(kBadFileName, name + ": no descriptor number after fd:");
  const int fd = std::stoi(digits);
  struct stat st {};
  if (::fstat(fd, &st) != 0) throw RunError(kBadFileName, name + ": descriptor not open: " + ErrnoText(errno));
  if (!S_ISSOCK(st.st_mode)) throw RunError(kBadFileName, name + ": descriptor is not a socket");
  // Not handed on to programs the game might start.
  ::fcntl(fd, F_SETFD, FD_CLOEXEC);
  return fd;
}

// Connects the non-blocking socket fd to address, waiting kConnectSeconds at
// most (and no longer once the BBS has hung up); 0 or the errno of the failure.
constexpr int kConnectSeconds = 10;
int FinishConnect(int fd, const sockaddr* address, socklen_t length) {
  if (::connect(fd, address, length) == 0) return 0;
  if (errno != EINPROGRESS && errno != EINTR) return errno;
  for (int waited = 0; waited < kConnectSeconds && !HangupSignalled(); ++waited) {
    pollfd p{fd, POLLOUT, 0};
    if (::poll(&p, 1, 1000) <= 0) continue;
    int error = 0;
    socklen_t size = sizeof error;
    if (::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &size) != 0) return errno;
    return error;
  }
  return ETIMEDOUT;
}

// Connects to HOST:PORT of "tcp:HOST:PORT" (an IPv6 address in brackets). A
// name that does not resolve or a malformed value is "Bad file name
// specified"; a refused or failed connection is a device error, retried as
// every error of the line.
int ConnectTcp(const std::string& name, std::string_view where) {
  const std::size_t colon = where.rfind(':');
  if (colon == std::string_view::npos || colon == 0 || colon + 1 == where.size()) {
    throw RunError(kBadFileName, name + ": tcp: needs HOST:PORT");
  }
  std::string host(where.substr(0, colon));
  const std::string port(where.substr(colon + 1));
  if (host.size() > 2 && host.front() == '[' && host.back() == ']') host = host.substr(1, host.size() - 2);
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  const int rc = ::getaddrinfo(host.c_str(), port.c_str(), &hints, &found);
  if (rc != 0) throw RunError(kBadFileName, name + ": " + ::gai_strerror(rc));
  int last_error = ECONNREFUSED;
  int fd = -1;
  for (addrinfo* a = found; a != nullptr && fd < 0; a = a->ai_next) {
    fd = ::socket(a->ai_family, a->ai_socktype | SOCK_CLOEXEC | SOCK_NONBLOCK, a->ai_protocol);
    if (fd < 0) {
      last_error = errno;
      continue;
    }
    last_error = FinishConnect(fd, a->ai_addr, a->ai_addrlen);
    if (last_error != 0) {
      ::close(fd);
      fd = -1;
    }
  }
  ::freeaddrinfo(found);
  if (fd < 0) throw RunError(kDeviceIo, name + ": cannot connect: " + ErrnoText(last_error));
  return fd;
}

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
  if (path.starts_with("fd:")) {
    return std::make_unique<SocketLine>(InheritedSocket(name, std::string_view(path).substr(3)), name, false);
  }
  if (path.starts_with("tcp:")) {
    return std::make_unique<SocketLine>(ConnectTcp(name, std::string_view(path).substr(4)), name, true);
  }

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
