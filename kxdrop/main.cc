// kxdrop: turns the DOOR32.SYS or DOOR.SYS that today's BBS software writes
// into the game's own drop file, kx.def.
//
//   kxdrop [--real-name] DROPFILE [DIR]
//
// Exit status: 0 kx.def written; 1 an unusable drop file or a failed write
// (nothing written); 2 a bad command line (nothing written).
#include <cstdio>
#include <exception>
#include <string>
#include <string_view>
#include <vector>

#include "kxdrop/convert.h"
#include "store/run_error.h"

namespace {

// The 9600, 1440 and 120 in this text are typed by hand and match kDefaultSpeed, kMostMinutes and
// kMarginSeconds in convert.h; a change to one of those constants has to be made here as well.
constexpr const char* kHelp =
    "Usage: kxdrop [--real-name] DROPFILE [DIR]\n"
    "\n"
    "Reads the drop file DROPFILE, a DOOR32.SYS or a DOOR.SYS (told apart by what\n"
    "it holds, whatever its name; lines may end in CR LF or LF), and writes the\n"
    "game's own drop file kx.def into the folder DIR (default: the current\n"
    "directory): the caller's name, the speed or \"Local\", and the seconds left.\n"
    "kx.def is written under a temporary name and renamed into place. When\n"
    "DROPFILE does not exist, the same name in small letters and in capitals is\n"
    "tried. Nothing is printed on success, so kxdrop may run in a door script\n"
    "whose output goes to the caller.\n"
    "\n"
    "  --real-name   write the caller's real name instead of the alias\n"
    "  --help        show this help\n"
    "\n"
    "Name: the alias (DOOR32.SYS line 7, DOOR.SYS line 36); the real name (line 6,\n"
    "line 10) with --real-name, when the alias is empty, and in a short DOOR.SYS\n"
    "without line 36.\n"
    "\n"
    "Local or remote: DOOR32.SYS comm type 0 (line 1) is a local call, unless line 2\n"
    "names a socket (a number above 0), which some BBS software writes with comm\n"
    "type 0 for a telnet caller; a socket handle of -1 is taken as none. DOOR.SYS\n"
    "port COM0 (with or without the colon) is a local call, any other port a remote\n"
    "one. A remote call keeps the speed of the drop file (DOOR32.SYS line 3, DOOR.SYS\n"
    "line 2); a speed of 0 or none is written as 9600.\n"
    "\n"
    "Time left: DOOR32.SYS line 9 is read as minutes, but a value above 1440 (more\n"
    "than 24 hours of minutes) is taken as seconds, which some BBS software writes\n"
    "there. DOOR.SYS line 18 is read as seconds; when it holds no number, line 19 as\n"
    "minutes (with the same rule). kx.def gets that time less 120 seconds (never\n"
    "below 0), so that the caller is back at the BBS before its own limit: the game\n"
    "keeps back as much from the drop files it reads itself.\n"
    "\n"
    "Exit status: 0 kx.def written; 1 an unusable drop file (missing, empty, neither\n"
    "shape, no name, no time) or a failed write, told in one line on standard error,\n"
    "with nothing written; 2 a bad command line.\n";

// Hands back the exit status for a bad command line, so that main can report and leave in one
// return statement. Main calls it before it opens any file.
int Usage(const std::string& why) {
  std::fprintf(stderr, "kxdrop: %s (kxdrop --help shows the usage)\n", why.c_str());
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  kx::drop::Options options;
  std::vector<std::string> names;
  // Arguments are judged from left to right and options may stand before, between or after the
  // names. The first --help or unknown option ends the run: "--help --x" prints the help and gives
  // 0, "--x --help" gives 2.
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg == "--help" || arg == "-h") {
      std::fputs(kHelp, stdout);
      return 0;
    }
    if (arg == "--real-name") {
      options.real_name = true;
    } else if (arg.size() > 1 && arg.front() == '-') {
      // The size test comes first because front() needs a non-empty argument. It also lets a lone
      // "-" through as a name, while "--" ends up here as an unknown option.
      return Usage("unknown option " + std::string(arg));
    } else {
      names.emplace_back(arg);
    }
  }
  if (names.empty()) return Usage("no drop file named");
  if (names.size() > 2) return Usage("more than a drop file and a folder named");
  const std::string dir = names.size() == 2 ? names[1] : ".";
  // Reading and writing errors name their file; a drop file that cannot be
  // used is told with the file's name before it.
  std::string text;
  try {
    text = kx::drop::ReadDropFile(names[0]);
    kx::drop::Caller caller;
    // ReadDropText is given only the text, so the path has to be added here. It is the name as
    // typed, even when ReadDropFile found the file under its small-letter or capital spelling.
    try {
      caller = kx::drop::ReadDropText(text, options);
    } catch (const kx::RunError& e) {
      std::fprintf(stderr, "kxdrop: %s: %s\n", names[0].c_str(), e.what());
      return 1;
    }
    // Reached only once the whole drop file has been read and accepted, so an unusable one leaves
    // an earlier kx.def as it was.
    kx::drop::WriteKxDef(dir, caller);
    return 0;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "kxdrop: %s\n", e.what());
  }
  // Only the outer handler comes here; every other way through the try block has already returned.
  return 1;
}
