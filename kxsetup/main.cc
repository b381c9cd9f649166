// kxsetup: makes a new, playable game folder, or checks an existing one.
//
//   kxsetup [options] DIR     make a new game in DIR
//   kxsetup --check DIR       report the faults of the game in DIR
//
// Exit status: 0 done (a check without faults, warnings or none); 1 refused
// or failed (a check with faults); 2 a bad command line, in which case
// nothing is written.
#include <charconv>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "kxsetup/check.h"
#include "kxsetup/galaxy.h"
#include "kxsetup/names.h"
#include "store/game_files.h"
#include "store/run_error.h"

namespace {

using kx::setup::GalaxyOptions;

// Turns the command line into a Command, then either checks a game folder or draws a new galaxy
// and writes it as a game. Parse runs to its end before RunCheck or RunMake starts, so a bad
// command line is turned down before a folder is touched. RunMake looks at the folder first, draws
// the galaxy in memory, hands it to WriteGame and prints a summary from that same galaxy. Bad
// options travel as UsageError and become status 2, while exceptions from the work itself become
// status 1 in main.
constexpr const char* kHelp =
    "Usage: kxsetup [options] DIR     make a new game in the folder DIR (made if missing)\n"
    "       kxsetup --check DIR       report every fault of the game in DIR; writes nothing\n"
    "\n"
    "Options for a new game:\n"
    "  --sectors N       sectors in the galaxy, 11..32767 (default 1000); 11 is the\n"
    "                    smallest galaxy with a port of every class\n"
    "  --players N       player slots, 1..19999 (default 100). The game reads a\n"
    "                    destroyed-ship mark beyond 20000 as \"lost today\": a ship\n"
    "                    lost other than to a player is marked -(N + 20001), and\n"
    "                    -(N + 1) from the next maintenance on. Above 19999 that\n"
    "                    mark, and the mark of a ship sunk by a slot above 20000,\n"
    "                    would read as lost today for ever.\n"
    "  --bbs-type TYPE   the drop file the game reads: PCB12, PCB14, GT, DORIN or\n"
    "                    KXDEF, in any letter case (default KXDEF)\n"
    "  --bbs-name NAME   name of the BBS, up to 24 characters (default \"Kestrava BBS\")\n"
    "  --sysop NAME      name of the sysop, up to 24 characters (default \"Sysop\")\n"
    "                    A longer name is cut to 24 characters, and the summary says\n"
    "                    so. Characters beyond ASCII are stored in the PC character\n"
    "                    set (code page 437), which the game's texts use; a name\n"
    "                    with a control character or a character that set lacks is\n"
    "                    refused.\n"
    "  --seed N          draw the galaxy from seed N, a whole number 0 or more; the same\n"
    "                    seed gives the same files (default: a seed from the clock,\n"
    "                    shown in the summary)\n"
    "  --force           replace a game already in DIR (without it kxsetup refuses\n"
    "                    and writes nothing)\n"
    "  --help            show this help\n"
    "\n"
    "Exit status: 0 done, or a check without faults (warnings alone leave it at 0);\n"
    "1 refused or failed, or a check with faults; 2 a bad command line (nothing is\n"
    "written).\n";

// A type of its own, so that main can tell a bad command line (status 2) from the std::exception
// failures of the work (status 1).
class UsageError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// What Parse hands to main. Unless help is set, Parse returns only with dir filled in, and both
// RunCheck's caller and RunMake rely on that when they dereference it.
struct Command {
  bool help = false;
  bool check = false;
  bool force = false;
  bool making_option = false;  // an option that only making a game takes
  GalaxyOptions galaxy;
  // Empty means that no seed was given, which keeps an explicit --seed 0 apart from the default.
  // RunMake copies the seed into galaxy.seed; Parse leaves that field alone.
  std::optional<uint64_t> seed;
  std::optional<std::string> dir;
  std::vector<std::string> notes;  // told with the summary: names that were cut
};

// Takes a name option's value as it will be stored: refused with a usage
// error, or noted when it is cut to its field.
std::string NameOption(const std::string& option, const char* what, const std::string& value,
                       std::vector<std::string>& notes) {
  // The conversion is made here only to learn early whether the name is refused or cut, while a
  // refusal can still be a usage error with nothing written.
  const auto stored = kx::setup::StoreName(value, kx::setup::kNameWidth);
  if (const auto* refused = std::get_if<std::string>(&stored)) {
    throw UsageError(option + " \"" + kx::setup::EscapedControls(value) + "\" is refused: " + *refused);
  }
  const kx::setup::StoredName& name = std::get<kx::setup::StoredName>(stored);
  if (name.cut) {
    notes.push_back(std::string("the ") + what + " is cut to its first " + std::to_string(kx::setup::kNameWidth) +
                    " characters, \"" + kx::setup::ShownName(name.bytes) + "\"");
  }
  // Returns the text as typed, in UTF-8 and uncut, not the converted bytes. Code that takes the
  // name from GalaxyOptions must therefore still convert and cut it.
  return value;
}

// Accepts plain decimal digits only, so "+5", "-1", " 5" and an empty text are refused with the
// same message. Both ends of the range are allowed. An upper limit of UINT64_MAX switches the
// message to "0 or more", which fits only when lo is 0.
uint64_t WholeNumber(std::string_view option, std::string_view text, uint64_t lo, uint64_t hi) {
  const std::string range = hi == UINT64_MAX ? "a whole number 0 or more"
                                             : "a whole number from " + std::to_string(lo) + " to " +
                                                   std::to_string(hi);
  uint64_t value = 0;
  const char* end = text.data() + text.size();
  const bool digits = !text.empty() && text.find_first_not_of("0123456789") == std::string_view::npos;
  // A number too large for 64 bits, such as 99999999999999999999, is reported through ec and so
  // refused instead of wrapping round to a small value.
  const auto [ptr, ec] = std::from_chars(text.data(), end, value);
  if (!digits || ptr != end || ec != std::errc() || value < lo || value > hi) {
    throw UsageError(std::string(option) + " takes " + range + ", not \"" + std::string(text) + "\"");
  }
  return value;
}

// Works from left to right and throws at the first fault it meets. A repeated option overwrites
// the earlier value, whereas a second folder is an error. Rules that concern several options
// together wait until the loop is over, so the order of options does not matter to them.
Command Parse(int argc, char** argv) {
  Command cmd;
  bool options_done = false;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    // A lone "-" and an empty argument come here too, because both are shorter than two
    // characters; the empty one is then refused. After "--" even an argument that starts with a
    // dash is taken as the folder.
    if (options_done || arg.size() < 2 || arg[0] != '-') {
      if (cmd.dir) throw UsageError("only one folder may be named, not both \"" + *cmd.dir + "\" and \"" + std::string(arg) + "\"");
      if (arg.empty()) throw UsageError("the folder name is empty");
      cmd.dir = std::string(arg);
      continue;
    }
    if (arg == "--") {
      options_done = true;
      continue;
    }
    // Splits at the first "=" only, so --bbs-name=A=B gives the value "A=B".
    const std::size_t eq = arg.find('=');
    const std::string name(arg.substr(0, eq));
    std::optional<std::string> inline_value;
    if (eq != std::string_view::npos) inline_value = std::string(arg.substr(eq + 1));
    // Moves the loop's own index past the argument it takes, so each option may call it only once.
    // The next argument is taken whatever it looks like: --sysop --force names the sysop
    // "--force". An inline value counts even when empty, so "--seed=" does not reach for the next
    // argument.
    auto value = [&]() -> std::string {
      if (inline_value) return *inline_value;
      if (i + 1 >= argc) throw UsageError(name + " needs a value");
      return argv[++i];
    };
    auto flag = [&](bool& which) {
      if (inline_value) throw UsageError(name + " takes no value");
      which = true;
    };

    if (name == "--help" || name == "-h") {
      flag(cmd.help);
    } else if (name == "--check") {
      flag(cmd.check);
    } else if (name == "--force") {
      flag(cmd.force);
    } else if (name == "--sectors") {
      const std::string text = value();
      // At most two digits, so std::stoi can neither fail nor overflow. "7" gets the message about
      // the smallest galaxy, while "007" or "-3" falls through to WholeNumber and its range
      // message.
      const bool small_number = !text.empty() && text.size() <= 2 &&
                                text.find_first_not_of("0123456789") == std::string::npos;
      if (small_number && std::stoi(text) < kx::setup::kFewestSectors) {
        throw UsageError("--sectors " + text + " is too few: the smallest playable galaxy has " +
                         std::to_string(kx::setup::kFewestSectors) +
                         " sectors (room for a port of every class, and a way out of every sector)");
      }
      // The range check comes before the cast, so the 64-bit result fits an int.
      cmd.galaxy.sectors =
          static_cast<int>(WholeNumber(name, text, kx::setup::kFewestSectors, kx::setup::kMostSectors));
      cmd.making_option = true;
    } else if (name == "--players") {
      cmd.galaxy.players = static_cast<int>(WholeNumber(name, value(), 1, kx::store::kMostPlayers));
      cmd.making_option = true;
    } else if (name == "--bbs-type") {
      cmd.galaxy.bbs_type = value();
      // Checked while parsing, so that an unknown type ends as a usage error and not as a failure
      // halfway through making the game.
      if (!kx::setup::BbsTypeFromKeyword(cmd.galaxy.bbs_type)) {
        throw UsageError("unknown BBS type \"" + cmd.galaxy.bbs_type +
                         "\"; the types are PCB12, PCB14, GT, DORIN and KXDEF");
      }
      cmd.making_option = true;
    } else if (name == "--bbs-name") {
      cmd.galaxy.bbs_name = NameOption(name, "BBS name", value(), cmd.notes);
      cmd.making_option = true;
    } else if (name == "--sysop") {
      cmd.galaxy.sysop_name = NameOption(name, "sysop name", value(), cmd.notes);
      cmd.making_option = true;
    } else if (name == "--seed") {
      cmd.seed = WholeNumber(name, value(), 0, UINT64_MAX);
      cmd.making_option = true;
    } else {
      throw UsageError("unknown option \"" + std::string(arg) + "\"");
    }
  }
  // Help wins over the rules below, so --help needs no folder and may stand beside --check and
  // --force. Options that are faulty in themselves have already thrown by now.
  if (cmd.help) return cmd;
  // Refused rather than ignored: someone who adds --force or --seed to a check probably expects
  // something to be written.
  if (cmd.check && (cmd.making_option || cmd.force)) {
    throw UsageError("--check takes only the folder to check; it makes and changes nothing");
  }
  if (!cmd.dir) throw UsageError(cmd.check ? "name the game folder to check" : "name the folder to make the game in");
  return cmd;
}

// Takes off the blanks that pad a fixed-width text, at the end only; a text of nothing but blanks
// becomes empty.
std::string Trimmed(const std::string& text) {
  const std::size_t end = text.find_last_not_of(' ');
  return end == std::string::npos ? "" : text.substr(0, end + 1);
}

// Prints the findings first and the totals last. Only faults decide the status: no faults and 2
// warnings print "no faults found (2 warnings)" and return 0.
int RunCheck(const std::string& dir) {
  const kx::setup::CheckReport report = kx::setup::CheckGameFolder(dir);
  // Written whole: a line is never cut short by a byte in it.
  for (const auto& f : report.findings) {
    const std::string line = kx::setup::FindingLine(f) + "\n";
    std::fwrite(line.data(), 1, line.size(), stdout);
  }
  const int faults = report.Faults(), warnings = report.Warnings();
  auto count = [](int n, const char* word) { return std::to_string(n) + " " + word + (n == 1 ? "" : "s"); };
  if (faults == 0) {
    const std::string note = warnings ? " (" + count(warnings, "warning") + ")" : "";
    std::printf("%s: no faults found%s\n", dir.c_str(), note.c_str());
    return 0;
  }
  std::printf("%s: %s, %s\n", dir.c_str(), count(faults, "fault").c_str(), count(warnings, "warning").c_str());
  return 1;
}

// Each refusal returns before WriteGame is called, which is what makes "nothing written" true. The
// Command is not const because the chosen seed is stored in it.
int RunMake(Command& cmd) {
  const std::string& dir = *cmd.dir;
  std::error_code ec;
  // The error_code form does not throw. A missing path, or one whose status cannot be read, does
  // not count as existing, so only something known to be there and not a folder is refused.
  const auto status = std::filesystem::status(dir, ec);
  if (std::filesystem::exists(status) && !std::filesystem::is_directory(status)) {
    std::fprintf(stderr, "kxsetup: %s exists and is not a folder; nothing written\n", dir.c_str());
    return 1;
  }
  if (!cmd.force) {
    const auto existing = kx::setup::ExistingGameFiles(dir);
    if (!existing.empty()) {
      std::string names;
      for (const auto& n : existing) names += (names.empty() ? "" : ", ") + n;
      std::fprintf(stderr, "kxsetup: %s already holds game files (%s); nothing written. Use --force to replace them.\n",
                   dir.c_str(), names.c_str());
      return 1;
    }
  }
  // The clock's tick count is kept as the seed, so the summary can show a number that repeats the
  // draw.
  cmd.galaxy.seed = cmd.seed ? *cmd.seed
                             : static_cast<uint64_t>(
                                   std::chrono::system_clock::now().time_since_epoch().count());

  // DrawGalaxy is not given the folder, and it finishes before WriteGame starts, so an exception
  // while drawing leaves the folder as it was.
  const kx::setup::Galaxy galaxy = kx::setup::DrawGalaxy(cmd.galaxy);
  kx::setup::WriteGame(galaxy, dir, kx::setup::Today());

  const kx::setup::GalaxyCounts counts = kx::setup::CountGalaxy(galaxy);
  std::printf("Made a new game in %s\n", dir.c_str());
  std::printf("  sectors:      %d (%d links, %d of them one way)\n", galaxy.sector_count(), counts.links,
              counts.one_way_links);
  std::printf("  player slots: %d, all free\n", galaxy.config.max_players);
  // The counts are indexed by port class itself, 1 to 5, not from 0.
  std::printf("  ports:        class 1: %d, class 2: %d, class 3: %d, class 4: %d, class 5: %d\n",
              counts.ports[1], counts.ports[2], counts.ports[3], counts.ports[4], counts.ports[5]);
  std::printf("  planets:      %d\n", counts.planets);
  std::printf("  BBS type:     %s (BBS \"%s\", sysop \"%s\")\n", Trimmed(galaxy.config.bbs_type).c_str(),
              kx::setup::ShownName(Trimmed(galaxy.config.bbs_name)).c_str(),
              kx::setup::ShownName(Trimmed(galaxy.config.sysop_name)).c_str());
  // The casts match %llu on platforms where uint64_t is a different type, such as unsigned long.
  std::printf("  seed:         %llu (--seed %llu draws the same galaxy again)\n",
              static_cast<unsigned long long>(galaxy.seed), static_cast<unsigned long long>(galaxy.seed));
  for (const std::string& note : cmd.notes) std::printf("  note:         %s\n", note.c_str());
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  Command cmd;
  try {
    cmd = Parse(argc, argv);
  } catch (const UsageError& e) {
    std::fprintf(stderr, "kxsetup: %s (kxsetup --help lists the options)\n", e.what());
    return 2;
  }
  if (cmd.help) {
    std::fputs(kHelp, stdout);
    return 0;
  }
  try {
    // Dereferencing dir relies on Parse: only a help request may come back without a folder, and
    // that has already returned above.
    return cmd.check ? RunCheck(*cmd.dir) : RunMake(cmd);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "kxsetup: %s: %s\n", cmd.dir->c_str(), e.what());
    return 1;
  }
}
