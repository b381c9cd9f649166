#include "kxdrop/convert.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <optional>
#include <vector>

#include "store/numbers.h"
#include "store/run_error.h"

namespace kx::drop {
namespace {

// The largest drop file read; a DOOR.SYS of 52 lines is well under 2 KiB.
constexpr std::size_t kMostBytes = 64 * 1024;

// Line numbers (1 = the first) of the fields the converter reads.
constexpr std::size_t kD32CommType = 1, kD32Handle = 2, kD32Speed = 3, kD32RealName = 6,
                      kD32Alias = 7, kD32Minutes = 9;
constexpr std::size_t kDsPort = 1, kDsSpeed = 2, kDsRealName = 10, kDsSeconds = 18,
                      kDsMinutes = 19, kDsAlias = 36;

[[noreturn]] void Unusable(const std::string& why) { throw RunError(kBadGameData, why); }

std::string_view Trim(std::string_view s) {
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front()))) s.remove_prefix(1);
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.remove_suffix(1);
  return s;
}

// The lines of text, each without its CR LF or LF and without blanks at
// either end. A DOS end-of-file mark (Ctrl-Z) ends the text; blank lines at
// the end are dropped.
std::vector<std::string_view> Lines(std::string_view text) {
  if (const std::size_t eof = text.find('\x1a'); eof != std::string_view::npos) text = text.substr(0, eof);
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    lines.push_back(Trim(text.substr(0, end)));
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
  }
  while (!lines.empty() && lines.back().empty()) lines.pop_back();
  return lines;
}

// Line n (1 = the first), or "" beyond the end.
std::string_view Line(const std::vector<std::string_view>& lines, std::size_t n) {
  return n <= lines.size() ? lines[n - 1] : std::string_view();
}

// The whole number the text is (an optional sign, then digits only), or none.
std::optional<int64_t> WholeNumber(std::string_view text) {
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  if (text.empty()) return std::nullopt;
  int64_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

// The digits at the start of a speed line ("38400", "38400,N,8,1"), or the
// default speed when there is no positive number there.
std::string SpeedOf(std::string_view line) {
  std::size_t n = 0;
  while (n < line.size() && std::isdigit(static_cast<unsigned char>(line[n]))) ++n;
  std::string_view digits = line.substr(0, n);
  while (digits.size() > 1 && digits.front() == '0') digits.remove_prefix(1);
  return digits.empty() || digits == "0" ? kDefaultSpeed : std::string(digits);
}

// The DOOR.SYS port line: "COM" and a port number, with or without a colon.
bool IsPortLine(std::string_view line) {
  const std::string upper = UpperCase(line);
  std::string_view rest(upper);
  if (!rest.starts_with("COM")) return false;
  rest.remove_prefix(3);
  if (rest.ends_with(':')) rest.remove_suffix(1);
  return !rest.empty() && std::all_of(rest.begin(), rest.end(),
                                      [](char c) { return std::isdigit(static_cast<unsigned char>(c)); });
}

// The name kx.def gets: the alias, or the real name when asked for or when
// the alias is empty.
std::string PickName(std::string_view real, std::string_view alias, const Options& options,
                     const char* where) {
  std::string_view name = options.real_name || alias.empty() ? real : alias;
  if (name.empty()) name = alias;
  if (name.empty()) Unusable(std::string("no caller name: ") + where);
  return std::string(name);
}

// Seconds the game may use of the BBS's time left.
int64_t LessMargin(int64_t seconds) { return std::max<int64_t>(0, seconds - kMarginSeconds); }

// A time-left line in minutes, or in seconds when it holds more than a day.
int64_t SecondsOfMinutesLine(std::string_view line, std::size_t n) {
  const std::optional<int64_t> value = WholeNumber(line);
  if (!value) {
    Unusable(line.empty() ? "no time left (line " + std::to_string(n) + " is missing or empty)"
                          : "no time left (line " + std::to_string(n) + " is \"" + std::string(line) +
                                "\", not a whole number)");
  }
  if (*value < 0) Unusable("the time left on line " + std::to_string(n) + " is negative");
  return *value > kMostMinutes ? *value : *value * 60;
}

Caller ReadDoor32(const std::vector<std::string_view>& lines, const Options& options) {
  Caller caller;
  caller.shape = Shape::kDoor32;
  caller.name = PickName(Line(lines, kD32RealName), Line(lines, kD32Alias), options,
                         "the real name (line 6) and the alias (line 7) are empty");
  caller.seconds_left = LessMargin(SecondsOfMinutesLine(Line(lines, kD32Minutes), kD32Minutes));
  // Comm type 0 is a caller at the console, unless the BBS names a socket
  // anyway (some write 0 with the socket of a telnet caller); handle -1 or 0
  // names none.
  const int64_t comm_type = WholeNumber(Line(lines, kD32CommType)).value_or(0);
  const int64_t handle = WholeNumber(Line(lines, kD32Handle)).value_or(0);
  caller.local = comm_type == 0 && handle <= 0;
  caller.speed = caller.local ? "Local" : SpeedOf(Line(lines, kD32Speed));
  return caller;
}

Caller ReadDoorSys(const std::vector<std::string_view>& lines, const Options& options) {
  Caller caller;
  caller.shape = Shape::kDoorSys;
  // The alias is line 36 of the 52-line form; the short forms have none.
  caller.name = PickName(Line(lines, kDsRealName), Line(lines, kDsAlias), options,
                         lines.size() >= kDsAlias ? "the real name (line 10) and the alias (line 36) are empty"
                                                  : "the real name (line 10) is missing or empty");
  // Seconds on line 18; the minutes of line 19 when line 18 holds no number.
  const std::optional<int64_t> seconds = WholeNumber(Line(lines, kDsSeconds));
  if (seconds && *seconds < 0) Unusable("the time left on line 18 is negative");
  caller.seconds_left = LessMargin(seconds ? *seconds : SecondsOfMinutesLine(Line(lines, kDsMinutes), kDsMinutes));
  // Port COM0 is the console.
  const std::string port = UpperCase(Line(lines, kDsPort));
  caller.local = port == "COM0" || port == "COM0:";
  caller.speed = caller.local ? "Local" : SpeedOf(Line(lines, kDsSpeed));
  return caller;
}

[[noreturn]] void FileFailure(int err, const std::string& what) {
  throw RunError(err == ENOENT ? kFileNotFound : err == EACCES ? kPermissionDenied : kFileAccess,
                 what + ": " + std::strerror(err));
}

// Reads the whole file at path; false when it does not exist.
bool ReadWhole(const std::string& path, std::string& text) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    if (errno == ENOENT) return false;
    FileFailure(errno, path);
  }
  struct stat st;
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    throw RunError(kFileAccess, path + ": not a plain file");
  }
  text.assign(kMostBytes + 1, '\0');
  std::size_t have = 0;
  while (have < text.size()) {
    const ssize_t n = ::read(fd, text.data() + have, text.size() - have);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      const int err = errno;
      ::close(fd);
      FileFailure(err, path);
    }
    if (n == 0) break;
    have += static_cast<std::size_t>(n);
  }
  ::close(fd);
  if (have > kMostBytes) {
    throw RunError(kBadGameData, path + ": larger than " + std::to_string(kMostBytes) + " bytes, not a drop file");
  }
  text.resize(have);
  return true;
}

// Writes all of text to fd; false on a failure, errno set.
bool WriteAll(int fd, std::string_view text) {
  while (!text.empty()) {
    const ssize_t n = ::write(fd, text.data(), text.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    text.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

}  // namespace

const char* ShapeName(Shape shape) { return shape == Shape::kDoor32 ? "DOOR32.SYS" : "DOOR.SYS"; }

Caller ReadDropText(std::string_view text, const Options& options) {
  const std::vector<std::string_view> lines = Lines(text);
  if (lines.empty()) Unusable("the drop file is empty");
  // DOOR.SYS begins with its port line; DOOR32.SYS with its comm type, a
  // small whole number, followed by the handle line.
  if (IsPortLine(lines[0])) return ReadDoorSys(lines, options);
  const std::optional<int64_t> comm_type = WholeNumber(lines[0]);
  if (comm_type && *comm_type >= 0 && *comm_type <= 9 && lines.size() >= 2 && WholeNumber(lines[1])) {
    return ReadDoor32(lines, options);
  }
  Unusable("neither a DOOR32.SYS nor a DOOR.SYS (line 1 is \"" + std::string(lines[0].substr(0, 40)) +
           "\": a DOOR32.SYS begins with its comm type, a DOOR.SYS with its port, e.g. COM1:)");
}

std::string KxDefText(const Caller& caller) {
  return caller.name + "\n" + caller.speed + "\n" + std::to_string(caller.seconds_left) + "\n";
}

std::string ReadDropFile(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  const std::string folder = slash == std::string::npos ? "" : path.substr(0, slash + 1);
  const std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
  std::string lower = base;
  std::transform(lower.begin(), lower.end(), lower.begin(),
                 [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; });
  std::string text;
  for (const std::string& name : {base, lower, UpperCase(base)}) {
    if (ReadWhole(folder + name, text)) return text;
  }
  throw RunError(kFileNotFound, path + ": no such drop file (nor in small letters or in capitals)");
}

void WriteKxDef(const std::string& dir, const Caller& caller) {
  const std::string target = dir + "/kx.def";
  std::string temp = dir + "/.kx.def.XXXXXX";
  const int fd = ::mkstemp(temp.data());
  if (fd < 0) FileFailure(errno, "cannot write in " + dir);
  // mkstemp makes the file for its owner alone; kx.def gets the usual rights.
  const mode_t mask = ::umask(0);
  ::umask(mask);
  const std::string text = KxDefText(caller);
  bool ok = ::fchmod(fd, 0666 & ~mask) == 0 && WriteAll(fd, text) && ::fsync(fd) == 0;
  int err = errno;
  if (::close(fd) != 0 && ok) {
    ok = false;
    err = errno;
  }
  if (ok && ::rename(temp.c_str(), target.c_str()) != 0) {
    ok = false;
    err = errno;
  }
  if (!ok) {
    ::unlink(temp.c_str());
    FileFailure(err, "cannot write " + target);
  }
}

}  // namespace kx::drop
