#include "door/drop_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <vector>

#include "store/codec.h"
#include "store/numbers.h"
#include "store/run_error.h"

namespace kx::door {

namespace {

constexpr double kSecondsPerDay = 86400;
constexpr double kSafetyMargin = 120;  // seconds kept back so the caller is home before the BBS's limit

// An open drop file, closed when it goes out of scope.
class OpenFile {
 public:
  OpenFile(const store::Folder& folder, const char* name) : name_(name) {
    // Non-blocking so that a FIFO left in the drop file's place cannot stall the open.
    fd_ = ::openat(folder.fd(), name, O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd_ < 0) Fail(errno);
    struct stat st;
    if (::fstat(fd_, &st) != 0) Fail(errno);
    if (!S_ISREG(st.st_mode)) throw RunError(kFileAccess, name_ + ": not a regular file");
  }
  OpenFile(const OpenFile&) = delete;
  OpenFile& operator=(const OpenFile&) = delete;
  ~OpenFile() {
    if (fd_ >= 0) ::close(fd_);
  }

  // Reads from the start of the file until limit bytes are read or the file ends.
  std::vector<uint8_t> ReadUpTo(std::size_t limit) const {
    std::vector<uint8_t> bytes(limit);
    std::size_t got = 0;
    while (got < limit) {
      const ssize_t n = ::read(fd_, bytes.data() + got, limit - got);
      if (n < 0) {
        if (errno == EINTR) continue;
        Fail(errno);
      }
      if (n == 0) break;
      got += static_cast<std::size_t>(n);
    }
    bytes.resize(got);
    return bytes;
  }

 private:
  [[noreturn]] void Fail(int err) const {
    throw RunError(store::ErrorCodeOf(err), name_ + ": " + std::strerror(err));
  }

  std::string name_;
  int fd_ = -1;
};

std::string_view AsText(const std::vector<uint8_t>& bytes) {
  return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

// A value that fits a single: NaN reads as 0, anything beyond the largest
// single is held at it.
float ToSingle(double seconds) {
  if (std::isnan(seconds)) return 0;
  if (seconds > FLT_MAX) return FLT_MAX;
  if (seconds < -FLT_MAX) return -FLT_MAX;
  return static_cast<float>(seconds);
}

// Minutes left as a drop file gives them, as seconds less the safety margin.
float MinutesToSeconds(double minutes) { return ToSingle(minutes * 60 - kSafetyMargin); }

std::string Capped(std::string text) {
  if (text.size() > kMaxDropTextLength) text.resize(kMaxDropTextLength);
  return text;
}

// A fixed text field of a pcboard.sys record: n bytes from byte pos (1 = the
// first). Some BBS software fills the unused end of a field with NUL bytes
// instead of blanks; trailing NULs read as the blanks they stand for.
std::string FieldText(std::span<const uint8_t> record, std::size_t pos, std::size_t n) {
  std::string text(reinterpret_cast<const char*>(record.data()) + (pos - 1), n);
  for (std::size_t i = text.size(); i > 0 && (text[i - 1] == '\0' || text[i - 1] == ' '); --i) {
    text[i - 1] = ' ';
  }
  return text;
}

// Record 1 of pcboard.sys; a shorter file is "Input past end of file".
std::span<const uint8_t> PcboardRecord(std::span<const uint8_t> bytes) {
  if (bytes.size() < kPcboardRecordLength) {
    throw RunError(kPastEndOfFile, std::string(kPcboardFile) + ": " + std::to_string(bytes.size()) +
                                       " bytes, shorter than its 128-byte record");
  }
  return bytes.first(kPcboardRecordLength);
}

// The first count lines of a text file. A line ends at LF, with or without a
// CR before it; the last line may lack its line end. Fewer lines than count
// is "Input past end of file", naming the file.
std::vector<std::string_view> FirstLines(std::string_view text, std::size_t count, const char* file) {
  std::vector<std::string_view> lines;
  while (lines.size() < count && !text.empty()) {
    const std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    lines.push_back(line);
  }
  if (lines.size() < count) {
    throw RunError(kPastEndOfFile, std::string(file) + ": " + std::to_string(lines.size()) +
                                       " lines, the reader needs " + std::to_string(count));
  }
  return lines;
}

std::string_view Cut(std::string_view text, std::size_t n) { return text.substr(0, n); }

std::string_view TrimBlanks(std::string_view text) {
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  return text;
}

}  // namespace

DropFile ParsePcb12(std::span<const uint8_t> bytes, double now) {
  const std::span<const uint8_t> record = PcboardRecord(bytes);
  DropFile drop;
  // Bytes 11-14 speed, 15-41 the caller's name, both as stored.
  drop.speed_text = FieldText(record, 11, 4);
  drop.caller_name = FieldText(record, 15, 27);
  // Bytes 73-76 the logon time (seconds after midnight), 77-80 the seconds allowed.
  const double logon = store::DecodeSingle(record.data() + 72);
  const double allowed = store::DecodeSingle(record.data() + 76);
  // A logon later than now by more than half a day began before midnight.
  const double used = TimeOfDaySince(logon, now);
  drop.time_allowed = ToSingle(allowed - used - kSafetyMargin);
  return drop;
}

DropFile ParsePcb14(std::span<const uint8_t> bytes) {
  const std::span<const uint8_t> record = PcboardRecord(bytes);
  DropFile drop;
  // Bytes 85-108 the caller's name as stored.
  drop.caller_name = FieldText(record, 85, 24);
  // Bytes 110-111 the minutes left. Worked in 32 bits: every 16-bit minute
  // count gives its exact seconds, where 16 bits would overflow past 546.
  const int32_t minutes = store::DecodeInt(record.data() + 109);
  drop.time_allowed = static_cast<float>(minutes * 60 - static_cast<int32_t>(kSafetyMargin));
  // Bytes 14-18 the speed, without its blanks, at most four characters.
  drop.speed_text = std::string(Cut(TrimBlanks(FieldText(record, 14, 5)), 4));
  drop.local = !drop.speed_text.empty() && drop.speed_text[0] == 'L';
  return drop;
}

DropFile ParseGt(std::string_view text, std::string_view command_line) {
  const std::string_view line = FirstLines(text, 1, kGtFile)[0];
  // Word starts, as columns from 1: word 1 at column 1, then every non-blank
  // after a blank, up to nine; the end of the line stands for word 10.
  constexpr std::size_t kWordsNeeded = 9;
  std::size_t starts[kWordsNeeded + 2] = {0, 1};
  std::size_t found = 1;
  for (std::size_t col = 2; col <= line.size() && found < kWordsNeeded; ++col) {
    if (line[col - 1] != ' ' && line[col - 2] == ' ') starts[++found] = col;
  }
  if (found < kWordsNeeded) {
    throw RunError(kIllegalFunctionCall, std::string(kGtFile) + ": the first line holds " +
                                             std::to_string(found) + " words, nine are needed");
  }
  starts[kWordsNeeded + 1] = line.size() + 1;
  // Word w runs up to the blank before the next word, so all but the last of
  // several blanks after it stay part of it.
  auto word = [&](std::size_t w) {
    return line.substr(starts[w] - 1, starts[w + 1] - starts[w] - 1);
  };
  DropFile drop;
  drop.caller_name = Capped(std::string(word(2)) + " " + std::string(word(3)));
  drop.speed_text = std::string(word(5));
  drop.time_allowed = MinutesToSeconds(NumValue(word(8)));
  // "REM" anywhere on the command line: the caller is at the console.
  if (command_line.find("REM") != std::string_view::npos) {
    drop.local = true;
    drop.speed_text = "Local";
  }
  drop.speed_text = std::string(Cut(drop.speed_text, 5));
  return drop;
}

DropFile ParseDorinfo(std::string_view text) {
  const std::vector<std::string_view> lines = FirstLines(text, 12, kDorinfoFile);
  // Line 4 the port, 5 the speed, 7 and 8 the first and last name, 12 the minutes left.
  const std::string_view port = lines[3];
  DropFile drop;
  drop.caller_name = Capped(std::string(lines[6]) + " " + std::string(lines[7]));
  drop.time_allowed = MinutesToSeconds(NumValue(lines[11]));
  drop.speed_text = std::string(Cut(lines[4], 5));
  // Port COM0: the caller is at the console.
  if (port.size() >= 4 && port[3] == '0') {
    drop.speed_text = "Local";
    drop.local = true;
  }
  return drop;
}

DropFile ParseKxdef(std::string_view text) {
  const std::vector<std::string_view> lines = FirstLines(text, 3, kKxdefFile);
  DropFile drop;
  drop.caller_name = Capped(std::string(lines[0]));
  drop.speed_text = Capped(std::string(lines[1]));
  // Line 3 is in seconds already, with nothing kept back.
  drop.time_allowed = ToSingle(NumValue(lines[2]));
  drop.local = drop.speed_text == "Local";
  return drop;
}

DropFile ReadDropFileOf(std::string_view bbs_type, const store::Folder& folder,
                        std::string_view command_line, double now) {
  // Reads the first limit bytes of the named drop file, written by the BBS in
  // lower or in upper case.
  auto read = [&folder](const char* name, std::size_t limit) {
    const std::string upper = UpperCase(name);
    for (const std::string& spelling : {std::string(name), upper}) {
      try {
        const OpenFile file(folder, spelling.c_str());
        return file.ReadUpTo(limit);
      } catch (const RunError& e) {
        if (e.code() != kFileNotFound) throw;
      }
    }
    throw RunError(kFileNotFound, std::string(name) + " (or " + upper + "): not found");
  };
  if (bbs_type == "PCB14") return ParsePcb14(read(kPcboardFile, kPcboardRecordLength));
  if (bbs_type == "GT   ") return ParseGt(AsText(read(kGtFile, kMaxDropFileBytes)), command_line);
  if (bbs_type == "KXDEF") return ParseKxdef(AsText(read(kKxdefFile, kMaxDropFileBytes)));
  if (bbs_type == "DORIN") return ParseDorinfo(AsText(read(kDorinfoFile, kMaxDropFileBytes)));
  return ParsePcb12(read(kPcboardFile, kPcboardRecordLength), now);
}

double TimeOfDaySince(double earlier, double now) {
  const double d = now - earlier;
  if (!(d < 0)) return d;  // no time lost across midnight (and NaN stays NaN)
  return d < -kSecondsPerDay / 2 ? d + kSecondsPerDay : 0;
}

LineSetting DetectLocal(std::string_view speed_text) {
  const std::string_view head = Cut(speed_text, 4);
  if (head == "LOCA" || head == "loca" || head == "Loca") return {"Local", true};
  LineSetting line{std::string(speed_text), false};
  // Four-character speed fields cut the last digit off.
  if (line.baud_text == "1440") line.baud_text = "14400";
  if (line.baud_text == "1920") line.baud_text = "19200";
  if (line.baud_text == "3840") line.baud_text = "38400";
  // The port is never opened faster than 9600.
  if (NumValue(line.baud_text) > 9600) line.baud_text = "9600";
  return line;
}

}  // namespace kx::door
