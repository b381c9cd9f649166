// kxscores: the scores bulletin of a game, the live players ranked by the
// strength the game's player list shows.
//
//   kxscores [--ansi] [--top N] [--output FILE] DIR
//
// Exit status: 0 written; 1 the game's files could not be read or the
// bulletin could not be written; 2 a bad command line.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <exception>
#include <optional>
#include <string>
#include <string_view>

#include "kxscores/scores.h"
#include "store/run_error.h"

namespace {

constexpr const char* kHelp =
    "Usage: kxscores [--ansi] [--top N] [--output FILE] DIR\n"
    "\n"
    "Prints the live players of the game in folder DIR, strongest first: rank,\n"
    "ship, player, kills and the strength the game's player list shows (gold, 300\n"
    "a fighter and 100 an armor unit, in thousands). Players level in strength are\n"
    "ranked by kills; destroyed ships and free slots are left out. No line is wider\n"
    "than 79 columns. The game's files are only read, opened shared as the game\n"
    "opens them, so kxscores may run while callers play.\n"
    "\n"
    "  --ansi           an ANSI bulletin: colours and the line drawing of the PC\n"
    "                   character set (code page 437), lines ending in CR LF\n"
    "  --top N          list at most N players (N 1 or more; default all)\n"
    "  --output FILE    write the bulletin to FILE (under a temporary name, then\n"
    "                   renamed into place, so the BBS never shows half of it);\n"
    "                   default standard output\n"
    "  --help           show this help\n"
    "\n"
    "Exit status: 0 written; 1 the game's files could not be read or FILE could not\n"
    "be written (one line on standard error); 2 a bad command line.\n";

// Returns 2, the exit status of a bad command line, so main can end with "return Usage(...)".
int Usage(const std::string& why) {
  std::fprintf(stderr, "kxscores: %s (kxscores --help shows the usage)\n", why.c_str());
  return 2;
}

// A whole number 1 or more, or none.
std::optional<int> Count(std::string_view text) {
  int value = 0;
  // from_chars skips no blanks and takes no plus sign, and a number too big for int comes back as
  // an error. The end test rejects trailing text: "12x" stops at the x. "0" and "-3" parse, then
  // fail the test for 1 or more.
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size() || value < 1) return std::nullopt;
  return value;
}

// Takes the error number as an argument, since errno may have changed by the time the message is
// built.
[[noreturn]] void WriteFailure(const std::string& path, int err) {
  throw kx::RunError(err == EACCES ? kx::kPermissionDenied : kx::kFileAccess,
                     "cannot write " + path + ": " + std::strerror(err));
}

// Writes text to path under a temporary name beside it, then renames it there.
void WriteFileInPlace(const std::string& path, const std::string& text) {
  std::string temp = path + ".XXXXXX";
  // mkstemp fills in the X's within temp itself, so temp names the real file from here on. The
  // file lies beside path, which keeps the later rename within one directory.
  const int fd = ::mkstemp(temp.data());
  if (fd < 0) WriteFailure(path, errno);
  // The umask can only be read by setting it, so it is set to 0 and put back at once. mkstemp
  // makes the file for its owner alone; with a umask of 022 the fchmod below gives the usual 0644.
  const mode_t mask = ::umask(0);
  ::umask(mask);
  bool ok = ::fchmod(fd, 0666 & ~mask) == 0;
  std::string_view rest = text;
  // write may take only part of the text, so the loop drops what was taken and goes on; a call
  // interrupted by a signal is repeated.
  while (ok && !rest.empty()) {
    const ssize_t n = ::write(fd, rest.data(), rest.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) ok = false;
    else rest.remove_prefix(static_cast<std::size_t>(n));
  }
  // Saved before close, which may overwrite errno. The close and rename steps replace it only
  // while ok still holds, so the first failure is the one reported.
  int err = errno;
  if (::close(fd) != 0 && ok) {
    ok = false;
    err = errno;
  }
  if (ok && ::rename(temp.c_str(), path.c_str()) != 0) {
    ok = false;
    err = errno;
  }
  // Only the temporary file is removed; whatever stood at path before is left as it was.
  if (!ok) {
    ::unlink(temp.c_str());
    WriteFailure(path, err);
  }
}

}  // namespace

int main(int argc, char** argv) {
  kx::scores::Layout layout;
  std::optional<std::string> dir, output;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg == "--help" || arg == "-h") {
      std::fputs(kHelp, stdout);
      return 0;
    }
    if (arg == "--ansi") {
      layout.ansi = true;
    } else if (arg == "--top" || arg == "--output" || arg == "-o") {
      if (i + 1 >= argc) return Usage(std::string(arg) + " needs a value");
      // The next argument is taken as the value whatever it looks like, so "--output --ansi" names
      // a file "--ansi".
      const std::string value = argv[++i];
      if (arg == "--top") {
        const std::optional<int> n = Count(value);
        if (!n) return Usage("--top needs a whole number 1 or more, not \"" + value + "\"");
        layout.top = *n;
      } else {
        output = value;
      }
    } else if (arg.size() > 1 && arg.front() == '-') {
      // A lone "-" does not get here: it counts as a folder name.
      return Usage("unknown option " + std::string(arg));
    } else if (dir) {
      return Usage("more than one game folder named");
    } else {
      dir = std::string(arg);
    }
  }
  if (!dir) return Usage("no game folder named");
  // The bulletin is complete before any output is opened, so a game that cannot be read leaves an
  // earlier bulletin in place.
  std::string bulletin;
  try {
    bulletin = kx::scores::FormatBulletin(kx::scores::ReadGame(*dir), layout);
  } catch (const std::exception& e) {
    // A file's error names the file; the folder is named once before it.
    const std::string what = e.what();
    if (what.starts_with(*dir)) std::fprintf(stderr, "kxscores: %s\n", what.c_str());
    else std::fprintf(stderr, "kxscores: %s: %s\n", dir->c_str(), what.c_str());
    return 1;
  }
  try {
    // Standard output is flushed here because a full disk or closed pipe may show only when the
    // buffer is written, and the exit status must reflect it.
    if (output) {
      WriteFileInPlace(*output, bulletin);
    } else if (std::fwrite(bulletin.data(), 1, bulletin.size(), stdout) != bulletin.size() ||
               std::fflush(stdout) != 0) {
      throw kx::RunError(kx::kFileAccess, std::string("cannot write standard output: ") + std::strerror(errno));
    }
    return 0;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "kxscores: %s\n", e.what());
  }
  return 1;
}
