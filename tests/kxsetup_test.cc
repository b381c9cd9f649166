// The set-up tool: the galaxy it draws, the folder it writes, its command
// line, and the check of an existing game folder.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "kxsetup/check.h"
#include "kxsetup/galaxy.h"
#include "kxsetup/names.h"
#include "store/numbers.h"
#include "store/record_file.h"
#include "store/records.h"
#include "tests/game_folder.h"

namespace kx::setup {
namespace {

namespace fs = std::filesystem;
using store::Access;
using store::RecordFile;
using testing::GameFolder;

// Snapshot looks for these five names and no others. A leftover or temporary file therefore never
// shows up in a Snapshot comparison, and the tests that care about one count the directory entries
// as well.
constexpr const char* kFiles[] = {"kx50info", "galmap.fil", "players.fil", "galcon.fil", "lottery.fil"};

// Returns nullopt only when the file cannot be opened; an empty file gives an empty string. Binary
// mode keeps the bytes as they are on disk, which the size and offset checks rely on.
std::optional<std::string> FileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The bytes of every game file in dir (missing files absent).
std::map<std::string, std::string> Snapshot(const std::string& dir) {
  std::map<std::string, std::string> files;
  for (const char* name : kFiles) {
    // A file that exists but is empty still gets an entry, so a map of size 5 shows that all five
    // files are there, not that they hold anything.
    if (auto bytes = FileBytes(dir + "/" + name)) files[name] = *bytes;
  }
  return files;
}

// The status stays -1 when the shell could not be started or did not exit normally. The tests
// expect 0, 1 or 2, so such a run fails them instead of passing for a result.
struct RunResult {
  int status = -1;
  std::string out;
  std::string err;
};

// Makes one shell word of arg. Nothing is special to the shell inside single quotes except the
// quote itself, which closes the quoting, adds an escaped quote and opens it again: it's becomes
// 'it'\''s'. An empty argument becomes '' and still counts as an argument.
std::string Quoted(const std::string& arg) {
  std::string q = "'";
  for (char c : arg) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

// Runs the real kxsetup program with args.
RunResult RunKxsetup(const std::vector<std::string>& args) {
  // A pipe from popen carries standard output only, so standard error goes to a file in this
  // folder. That keeps the two streams apart, and tests can demand that one of them is empty.
  testing::TempFolder scratch{"kxsetup_test"};
  const std::string err_path = scratch.Sub("stderr");
  std::string command = Quoted(KXSETUP_PATH);
  for (const auto& a : args) command += " " + Quoted(a);
  command += " 2>" + Quoted(err_path);
  RunResult result;
  FILE* pipe = ::popen(command.c_str(), "r");
  if (pipe == nullptr) return result;
  // The output is read to its end before pclose. A program that writes more than the pipe holds
  // would otherwise block while the test waits for it to finish.
  char buffer[4096];
  std::size_t got;
  while ((got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) result.out.append(buffer, got);
  // Waits for the command to end, so the file with its standard error is complete when it is read
  // below.
  const int status = ::pclose(pipe);
  result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  result.err = FileBytes(err_path).value_or("");
  return result;
}

// Counts newline characters, so a last line without one is not counted. A test that expects 1 from
// a single message therefore also requires the message to end in a newline.
int Lines(const std::string& text) { return static_cast<int>(std::count(text.begin(), text.end(), '\n')); }

// Sectors not reached from sector 1 along the connections, forward (from 1)
// or backward (to 1).
std::vector<int> Unreached(const Galaxy& g, bool forward) {
  const int n = g.sector_count();
  // Indexed by sector number, with place 0 unused, while g.connections starts at 0 for sector 1.
  // Hence the extra element here and the a - 1 below.
  std::vector<std::vector<int>> links(static_cast<std::size_t>(n) + 1);
  for (int a = 1; a <= n; ++a) {
    for (int16_t b : g.connections[static_cast<std::size_t>(a - 1)].connections.items) {
      // An entry naming its own sector is no way out and is skipped. Entries outside 1 to n are
      // skipped too, because they would index past the ends of links and seen.
      if (b == a || b < 1 || b > n) continue;
      // For the backward case each link is stored turned round, so the same walk from sector 1
      // finds the sectors that can get to it. When both directions miss nothing, any sector
      // reaches any other by way of sector 1.
      if (forward) links[static_cast<std::size_t>(a)].push_back(b);
      else links[static_cast<std::size_t>(b)].push_back(a);
    }
  }
  std::vector<bool> seen(static_cast<std::size_t>(n) + 1, false);
  std::vector<int> queue{1};
  seen[1] = true;
  // The queue grows while it is walked, so the loop uses an index: push_back may move the elements
  // and would leave an iterator dangling. A sector is marked as seen when it is queued, so it
  // enters at most once and the loop ends even on a map full of cycles.
  for (std::size_t i = 0; i < queue.size(); ++i) {
    for (int t : links[static_cast<std::size_t>(queue[i])]) {
      if (!seen[static_cast<std::size_t>(t)]) {
        seen[static_cast<std::size_t>(t)] = true;
        queue.push_back(t);
      }
    }
  }
  std::vector<int> missed;
  for (int s = 1; s <= n; ++s) {
    if (!seen[static_cast<std::size_t>(s)]) missed.push_back(s);
  }
  return missed;
}

// Sets only the size and the seed and leaves the other options at their defaults. Sizes outside
// the allowed range make it throw std::invalid_argument, as a test below checks.
Galaxy Draw(int sectors, uint64_t seed) {
  GalaxyOptions o;
  o.sectors = sectors;
  o.seed = seed;
  return DrawGalaxy(o);
}

// ---------------------------------------------------------------------------
// The galaxy drawn.

TEST(kxsetupGalaxy, MapIsStronglyConnectedWithValidDistinctEntries) {
  // The small sizes start at the least one allowed, where there is little room for links. The
  // large ones are needed for the proportion checks at the end of the loop, which run only from
  // 1000 sectors up.
  const struct {
    int sectors;
    uint64_t seed;
  } cases[] = {{kFewestSectors, 1}, {kFewestSectors, 8}, {12, 4}, {13, 3}, {14, 11}, {15, 12},
               {50, 5},           {1000, 1},          {1000, 2}, {4000, 3}};
  for (const auto& c : cases) {
    SCOPED_TRACE("sectors " + std::to_string(c.sectors) + ", seed " + std::to_string(c.seed));
    const Galaxy g = Draw(c.sectors, c.seed);
    ASSERT_EQ(g.sector_count(), c.sectors);
    ASSERT_EQ(static_cast<int>(g.connections.size()), c.sectors);
    // Counted here from the raw entries, so that CountGalaxy is compared with a separate count. A
    // pair joined both ways adds two links and no one-way link: 1 to 2, 2 to 1 and 2 to 3 make
    // three links, one of them one way.
    int links = 0, one_way = 0;
    for (int s = 1; s <= c.sectors; ++s) {
      std::vector<int> to;
      for (int16_t v : g.connections[static_cast<std::size_t>(s - 1)].connections.items) {
        ASSERT_GE(v, 1) << "sector " << s;
        ASSERT_LE(v, c.sectors) << "sector " << s;
        // A sector may name itself several times without that being a duplicate, so those entries
        // are left out before the search for doubles.
        if (v != s) to.push_back(v);
      }
      // adjacent_find sees only neighbouring equal values, so the list must be sorted first.
      std::sort(to.begin(), to.end());
      EXPECT_EQ(std::adjacent_find(to.begin(), to.end()), to.end()) << "sector " << s << " lists a sector twice";
      EXPECT_FALSE(to.empty()) << "sector " << s << " leads nowhere";
      for (int b : to) {
        ++links;
        const auto& back = g.connections[static_cast<std::size_t>(b - 1)].connections.items;
        // The link from s to b is one way when the list of b does not name s.
        if (std::find(back.begin(), back.end(), s) == back.end()) ++one_way;
      }
    }
    EXPECT_EQ(Unreached(g, true), std::vector<int>{});
    EXPECT_EQ(Unreached(g, false), std::vector<int>{});
    const GalaxyCounts counts = CountGalaxy(g);
    EXPECT_EQ(counts.links, links);
    EXPECT_EQ(counts.one_way_links, one_way);
    if (c.sectors >= 1000) {
      // Mostly both ways, some one way, and more than a bare cycle.
      EXPECT_GT(one_way, 0);
      EXPECT_LT(one_way, links / 4);
      // A ring joined both ways has two links per sector. Asking for more than three, so over 3000
      // links for 1000 sectors, shows that there are cross connections too.
      EXPECT_GT(links, 3 * c.sectors);
    }
  }
}

TEST(kxsetupGalaxy, PortsAndPlanetsCanBeTradedOnForever) {
  store::SectorRecord blank;  // what every field outside goods, ports and planets holds
  for (const auto& [sectors, seed] : std::vector<std::pair<int, uint64_t>>{
           {1000, 1}, {1000, 2}, {1000, 3}, {kFewestSectors, 4}, {12, 5}, {13, 6}, {32767, 7}}) {
    SCOPED_TRACE("sectors " + std::to_string(sectors) + ", seed " + std::to_string(seed));
    const Galaxy g = Draw(sectors, seed);
    // Indexed by port class, where 0 stands for a sector without a port. The range assertions on
    // port_class must come before the count, or a bad class would write outside the array.
    int ports[6] = {}, planets = 0, highest_rate = 0;
    for (int s = 1; s <= sectors; ++s) {
      const store::SectorRecord& r = g.sectors[static_cast<std::size_t>(s - 1)];
      ASSERT_GE(r.port_class, 0);
      ASSERT_LE(r.port_class, 5);
      ++ports[r.port_class];
      for (int k = 1; k <= 4; ++k) {
        ASSERT_GE(r.planet_goods(k), 0);
        ASSERT_GE(r.port_goods(k), 0);
        // An opening stock may be at most seven times its rate, so goods with a rate of 0 must
        // start with a stock of 0.
        ASSERT_LE(r.planet_goods(k), 7 * r.planet_production(k)) << "sector " << s;
        ASSERT_LE(r.port_goods(k), 7 * r.port_restock(k)) << "sector " << s;
        // Ten more helpings of the rate must still fit a signed 16-bit number. At the highest rate
        // allowed below, 200, a full stock is 1400 and ten helpings add 2000, which gives 3400,
        // far under 32767.
        ASSERT_LE(r.planet_goods(k) + 10 * r.planet_production(k), 32767);
        ASSERT_LE(r.port_goods(k) + 10 * r.port_restock(k), 32767);
        highest_rate = std::max({highest_rate, int{r.planet_production(k)}, int{r.port_restock(k)}});
      }
      // A class 5 port deals in none of the four goods, so its rates and stocks stay blank.
      // Classes 1 to 4 must restock all four, since a rate of 0 would leave that stock without
      // renewal.
      if (r.port_class == 5) {
        EXPECT_EQ(r.port_restock, blank.port_restock) << "sector " << s;
        EXPECT_EQ(r.port_goods, blank.port_goods) << "sector " << s;
      } else if (r.port_class != 0) {
        for (int k = 1; k <= 4; ++k) EXPECT_GT(r.port_restock(k), 0) << "sector " << s << " goods " << k;
      }
      // The rate of the first goods alone decides whether the sector counts as having a planet.
      // The check that follows keeps this sound: where that rate is 0, the other production rates
      // must be blank as well.
      const bool planet = r.planet_production(1) != 0;
      planets += planet;
      if (!planet) {
        EXPECT_EQ(r.planet_production, blank.planet_production) << "sector " << s;
      }
      // Every other field as a fresh sector has it.
      store::SectorRecord rest = r;
      // The fields the draw may set are put back to blank in a copy, and the encoded records are
      // then compared. A change to any other encoded field shows up without being named here,
      // ships listed in a new sector among them.
      rest.port_class = blank.port_class;
      rest.port_restock = blank.port_restock;
      rest.port_goods = blank.port_goods;
      rest.planet_production = blank.planet_production;
      rest.planet_goods = blank.planet_goods;
      EXPECT_EQ(store::Encode(rest), store::Encode(blank)) << "sector " << s;
    }
    EXPECT_EQ(g.sectors[0].occupants, blank.occupants);
    EXPECT_GE(ports[5], 1);
    EXPECT_LE(highest_rate, 200);
    if (sectors >= 1000) {
      // The limits use whole-number division. For 1000 sectors, each goods class needs more than
      // 50 ports, the four together 300 to 366 (333 give or take 33), class 5 has 10 to 20, and
      // planets number 105 to 145. A change to the proportions of the draw has to be matched here.
      for (int c = 1; c <= 4; ++c) EXPECT_GT(ports[c], sectors / 20) << "class " << c;
      const int goods_ports = ports[1] + ports[2] + ports[3] + ports[4];
      EXPECT_NEAR(goods_ports, sectors / 3, sectors / 30);
      EXPECT_GE(ports[5], sectors / 100);
      EXPECT_LE(ports[5], sectors / 50);
      EXPECT_NEAR(planets, sectors / 8, sectors / 50);
    }
    if (sectors == kFewestSectors) {  // room for one port of each class and one planet
      for (int c = 1; c <= 5; ++c) EXPECT_EQ(ports[c], 1) << "class " << c;
      EXPECT_EQ(planets, 1);
    }
  }
}

// From the smallest size on, every draw is a galaxy a game can start on:
// ports of all five classes, a planet, a way out of every sector and back to
// sector 1 from anywhere. Smaller sizes are refused.
TEST(kxsetupGalaxy, EveryDrawFromTheSmallestSizeOnIsPlayable) {
  // Covers 26 sizes with 60 seeds each, 1560 draws in all. The assertions inside are fatal, so the
  // first bad draw ends the test, and SCOPED_TRACE tells its size and seed for drawing it again.
  for (int sectors = kFewestSectors; sectors <= kFewestSectors + 25; ++sectors) {
    for (uint64_t seed = 0; seed < 60; ++seed) {
      SCOPED_TRACE("sectors " + std::to_string(sectors) + ", seed " + std::to_string(seed));
      const Galaxy g = Draw(sectors, seed);
      const GalaxyCounts counts = CountGalaxy(g);
      for (int c = 1; c <= 5; ++c) ASSERT_GE(counts.ports[c], 1) << "class " << c;
      ASSERT_GE(counts.planets, 1);
      ASSERT_EQ(Unreached(g, true), std::vector<int>{});
      ASSERT_EQ(Unreached(g, false), std::vector<int>{});
      for (int s = 1; s <= sectors; ++s) {
        const auto& to = g.connections[static_cast<std::size_t>(s - 1)].connections.items;
        ASSERT_TRUE(std::any_of(to.begin(), to.end(), [&](int16_t t) { return t != s; })) << "sector " << s;
      }
    }
  }
  // Takes in the values just outside both limits, so a bound moved by one is noticed.
  for (int sectors : {-1, 0, 1, 2, kFewestSectors - 1, kMostSectors + 1}) {
    EXPECT_THROW(Draw(sectors, 1), std::invalid_argument) << sectors;
  }
}

TEST(kxsetupGalaxy, BbsTypeKeywordsInAnyCase) {
  // The result is the stored form: upper case and filled with blanks to five characters. That form
  // is not itself accepted as a keyword when it has blanks, and neither is the mere beginning of a
  // keyword such as PCB1.
  EXPECT_EQ(BbsTypeFromKeyword("gt"), "GT   ");
  EXPECT_EQ(BbsTypeFromKeyword("Pcb14"), "PCB14");
  EXPECT_EQ(BbsTypeFromKeyword("dorin"), "DORIN");
  EXPECT_EQ(BbsTypeFromKeyword("KXDEF"), "KXDEF");
  EXPECT_EQ(BbsTypeFromKeyword("GT   "), std::nullopt);
  EXPECT_EQ(BbsTypeFromKeyword("PCB1"), std::nullopt);
  EXPECT_EQ(BbsTypeFromKeyword(""), std::nullopt);
}

// ---------------------------------------------------------------------------
// The BBS and sysop names.

TEST(kxsetupNames, StoredInThePcCharacterSetAndCutByCharacters) {
  // In the PC character set this letter is one byte, while the UTF-8 typed below takes two. The 24
  // letters are thus 48 bytes typed and 24 stored, which tells a limit on characters from a limit
  // on bytes.
  const std::string e_acute_24(24, '\x82');
  std::string typed_24, typed_25;
  for (int i = 0; i < 24; ++i) typed_24 += "\u00E9";
  typed_25 = typed_24 + "\u00E9";
  // Some literals in the table are split in two because a \x escape takes in every hex digit that
  // follows. Written in one piece, \xE1 and the letter e would be read as a single escape with the
  // value E1E.
  const struct {
    std::string typed;
    std::string stored;
    bool cut;
  } cases[] = {
      {"Ann Sysop", "Ann Sysop", false},
      {"", "", false},
      {"Zo\u00EB", "Zo\x89", false},
      {"\u00DCnter Stra\u00DFe", "\x9Anter Stra\xE1" "e", false},
      {"\u03C0\u22483 \u00BD\u2591", "\xE3\xF7" "3 \xAB\xB0", false},
      {typed_24, e_acute_24, false},  // 48 bytes typed, 24 characters: whole
      {typed_25, e_acute_24, true},
      {"The Very Long Name Of This Board", "The Very Long Name Of Th", true},
  };
  for (const auto& c : cases) {
    const auto result = StoreName(c.typed, 24);
    // StoreName gives either a StoredName or the reason for refusing as a string. Reading the
    // string here does no harm on success, because the message after an assertion is evaluated
    // only when the assertion fails; std::get on the wrong alternative would throw.
    ASSERT_TRUE(std::holds_alternative<StoredName>(result)) << c.typed << ": " << std::get<std::string>(result);
    EXPECT_EQ(std::get<StoredName>(result).bytes, c.stored) << c.typed;
    EXPECT_EQ(std::get<StoredName>(result).cut, c.cut) << c.typed;
  }
}

TEST(kxsetupNames, RefusesControlsAndCharactersTheSetLacks) {
  // A control character as typed and a letter that would be stored as a control byte are refused
  // with different words. Byte positions count from 1: "Bad " is four bytes, so the 0xFF after it
  // is byte 5. The name with a NUL is built with its length, since a plain C string would end
  // there.
  const std::pair<std::string, const char*> cases[] = {
      {"A\x1B[2J", "control character U+001B"},
      {"Tab\there", "control character U+0009"},
      {"Del\x7F", "control character U+007F"},
      {std::string("N\0L", 3), "control character U+0000"},
      {"Next\u0085Line", "control character U+0085"},
      {"Smile \u263A", "control byte 0x01"},     // the PC set's glyph of byte 1
      {"House \u2302", "control byte 0x7F"},
      {"\u20ACuro", "U+20AC \"\u20AC\" is not in the PC character set"},
      {"\u65E5\u672C", "U+65E5"},
      {"Bad \xFF", "byte 5 (0xFF) is not part of a UTF-8 character"},
      {"Cut \xC3", "byte 5 (0xC3)"},
      {"Long \xC0\xAF", "byte 6 (0xC0)"},        // an overlong "/"
      {"Half \xED\xA0\x80", "byte 6 (0xED)"},    // a UTF-16 surrogate
      {std::string(30, 'x') + "\x1B", "U+001B"},  // refused past the width too
  };
  for (const auto& [typed, reason] : cases) {
    const auto result = StoreName(typed, 24);
    ASSERT_TRUE(std::holds_alternative<std::string>(result)) << EscapedControls(typed);
    EXPECT_NE(std::get<std::string>(result).find(reason), std::string::npos)
        << EscapedControls(typed) << ": " << std::get<std::string>(result);
  }
}

TEST(kxsetupNames, ShownWithControlBytesEscaped) {
  // ShownName turns stored bytes into UTF-8 for the screen. A stored backslash is doubled, so that
  // a name holding the four characters \x00 can be told from one holding a real NUL.
  const std::pair<std::string, std::string> cases[] = {
      {"Ann", "Ann"},
      {"Zo\x89", "Zo\u00EB"},
      {std::string("A\0B", 3), "A\\x00B"},
      {"\x1B[2J\x7F", "\\x1B[2J\\x7F"},
      {"a\\x00", "a\\\\x00"},  // a backslash typed is not an escape
      {"\xB0\xDB\xFF", "\u2591\u2588\u00A0"},
  };
  // ShownName takes bytes in the PC character set and EscapedControls takes UTF-8 text, so the two
  // are not interchangeable: the byte 0x89 is a letter to the first and a malformed byte to the
  // second.
  for (const auto& [stored, shown] : cases) EXPECT_EQ(ShownName(stored), shown) << EscapedControls(stored);
  // A refused name quoted back as typed: C0, DEL and C1 escaped, letters kept.
  EXPECT_EQ(EscapedControls("Zo\u00EB\x1B\x7F\u0085\u009B"), "Zo\u00EB\\x1B\\x7F\\xC2\\x85\\xC2\\x9B");
  // Bytes of no UTF-8 character, the 8-bit CSI among them, are escaped too.
  EXPECT_EQ(EscapedControls("X\x9B" "2J\xFF\xC3"), "X\\x9B2J\\xFF\\xC3");
}

// ---------------------------------------------------------------------------
// The kxsetup program.

TEST(kxsetupProgram, MakesACompleteGameInAMissingFolder) {
  testing::TempFolder tmp{"kxsetup_test"};
  // Sub only gives a path and does not create the folder, so the program has to make it.
  const std::string dir = tmp.Sub("new/game");
  // Uses both ways of giving a value, after a space and after an equals sign. The sector and
  // player counts differ, so exchanging them anywhere would show in the file sizes below.
  const RunResult run = RunKxsetup({"--sectors", "37", "--players=11", "--bbs-type", "gt", "--seed", "5",
                                    "--bbs-name", "The Very Long Name Of This Board", "--sysop", "Ann Sysop", dir});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err, "");
  EXPECT_NE(run.out.find("37"), std::string::npos) << run.out;
  // The blank after the 5 is part of the search, so that a longer number such as 50 does not
  // match.
  EXPECT_NE(run.out.find("--seed 5 "), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("GT"), std::string::npos) << run.out;

  const auto files = Snapshot(dir);
  ASSERT_EQ(files.size(), 5u);
  // Each size is the record count times the record length, with no header: 37 sectors of 108 bytes
  // make 3996, and 11 player slots of 128 bytes make 1408.
  EXPECT_EQ(files.at("kx50info").size(), 2u * 62);
  EXPECT_EQ(files.at("galmap.fil").size(), 37u * 108);
  EXPECT_EQ(files.at("players.fil").size(), 11u * 128);
  EXPECT_EQ(files.at("galcon.fil").size(), 37u * 12);
  EXPECT_EQ(files.at("lottery.fil").size(), 34u);

  const store::Folder folder = store::Folder::Open(dir);
  const RecordFile info = RecordFile::Open("kx50info", 62, Access::kReadOnly, folder);
  const auto config = info.Read<store::ConfigRecord>(1);
  EXPECT_EQ(config.bbs_name, "The Very Long Name Of Th");
  EXPECT_EQ(config.sysop_name, store::FixedText("Ann Sysop", 24));
  EXPECT_EQ(config.max_players, 11);
  EXPECT_EQ(config.sector_count, 37);
  EXPECT_EQ(config.bbs_type, "GT   ");
  EXPECT_EQ(files.at("kx50info").substr(48, 4), "    ");
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  // tm_mon counts months from 0 and tm_year counts years from 1900, hence the 1 and the 1900 added
  // before the day number is worked out.
  localtime_r(&now, &local);
  EXPECT_EQ(info.Read<store::MaintenanceRecord>(2).last_maintenance_day,
            DayNumber(local.tm_mon + 1, local.tm_mday, local.tm_year + 1900));

  // Every player slot free: "*", blanks through byte 60, zeros after.
  const std::string free_slot = "*" + std::string(59, ' ') + std::string(68, '\0');
  // The expected slot is 1 + 59 + 68 = 128 bytes, exactly one record, so the whole record is
  // compared. Slot p + 1 begins at byte 128 * p.
  for (int p = 0; p < 11; ++p) EXPECT_EQ(files.at("players.fil").substr(128 * p, 128), free_slot) << "slot " << p + 1;

  const auto lottery = RecordFile::Open("lottery.fil", 34, Access::kReadOnly, folder).Read<store::LotteryRecord>(1);
  EXPECT_EQ(lottery.jackpot, 50000);
  EXPECT_GE(lottery.winning_number, 0);
  EXPECT_LE(lottery.winning_number, 999);
  EXPECT_EQ(lottery.last_winner, std::string(24, ' '));
  EXPECT_EQ(lottery.last_win, 0);

  // Closes the circle: what the tool writes must pass its own check, so a rule added to the check
  // has to hold for freshly made games too.
  const RunResult check = RunKxsetup({"--check", dir});
  EXPECT_EQ(check.status, 0) << check.out;
  EXPECT_NE(check.out.find("no faults"), std::string::npos) << check.out;
}

TEST(kxsetupProgram, SameSeedSameFilesOtherSeedOtherGalaxy) {
  testing::TempFolder tmp{"kxsetup_test"};
  for (const char* name : {"a", "b"}) {
    ASSERT_EQ(RunKxsetup({"--seed", "42", "--sectors", "300", tmp.Sub(name)}).status, 0);
  }
  ASSERT_EQ(RunKxsetup({"--seed", "43", "--sectors", "300", tmp.Sub("c")}).status, 0);
  const auto a = Snapshot(tmp.Sub("a")), b = Snapshot(tmp.Sub("b")), c = Snapshot(tmp.Sub("c"));
  ASSERT_EQ(a.size(), 5u);
  for (const char* name : {"galmap.fil", "galcon.fil", "players.fil", "lottery.fil"}) {
    // Compared inside EXPECT_TRUE, so that a failure does not print the binary contents of two
    // whole files.
    EXPECT_TRUE(a.at(name) == b.at(name)) << name;
  }
  // Only the first record, the configuration, is compared. The second holds the last maintenance
  // day, which comes from the calendar and not from the seed.
  EXPECT_EQ(a.at("kx50info").substr(0, 62), b.at("kx50info").substr(0, 62));
  EXPECT_NE(a.at("galmap.fil"), c.at("galmap.fil"));
  EXPECT_NE(a.at("galcon.fil"), c.at("galcon.fil"));
  // The winning number may agree by chance for one pair; not for all of these.
  bool lottery_differs = false;
  for (uint64_t seed : {43, 44, 45, 46}) {
    lottery_differs |= Draw(300, seed).lottery.winning_number != Draw(300, 42).lottery.winning_number;
  }
  EXPECT_TRUE(lottery_differs);
}

TEST(kxsetupProgram, RefusesToReplaceAGameWithoutForce) {
  testing::TempFolder tmp{"kxsetup_test"};
  const std::string dir = tmp.Sub("game");
  ASSERT_EQ(RunKxsetup({"--seed", "1", "--sectors", "40", dir}).status, 0);
  const auto before = Snapshot(dir);

  // The seed differs from the first run. With the same seed a replaced map would look just like
  // the old one, and the comparison of the folder would prove nothing.
  const RunResult again = RunKxsetup({"--seed", "2", "--sectors", "40", dir});
  // Refusing to overwrite gives status 1, whereas a faulty command line gives 2.
  EXPECT_EQ(again.status, 1);
  EXPECT_NE(again.err.find("--force"), std::string::npos) << again.err;
  EXPECT_TRUE(Snapshot(dir) == before);

  // One stray game file is enough to refuse, and nothing is added beside it.
  const std::string stray = tmp.Sub("stray");
  fs::create_directory(stray);
  std::ofstream(stray + "/lottery.fil") << "keep";
  EXPECT_EQ(RunKxsetup({stray}).status, 1);
  EXPECT_EQ(Snapshot(stray), (std::map<std::string, std::string>{{"lottery.fil", "keep"}}));
  // Snapshot knows only the names of the game files, so the entries are counted to show that
  // nothing else was left in the folder either.
  EXPECT_EQ(std::distance(fs::directory_iterator(stray), fs::directory_iterator()), 1);

  const RunResult forced = RunKxsetup({"--seed", "2", "--sectors", "40", "--force", dir});
  EXPECT_EQ(forced.status, 0) << forced.err;
  const auto after = Snapshot(dir);
  EXPECT_NE(after.at("galmap.fil"), before.at("galmap.fil"));
  EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 5);  // no temporary files left
}

TEST(kxsetupProgram, BadCommandLineIsOneLineStatusTwoAndWritesNothing) {
  testing::TempFolder tmp{"kxsetup_test"};
  // A finished game for the cases that use --force. A bad value must be found before any old file
  // is touched, so this folder has to stay the same byte for byte.
  const std::string existing = tmp.Sub("existing");
  ASSERT_EQ(RunKxsetup({"--seed", "1", "--sectors", "20", existing}).status, 0);
  const auto before = Snapshot(existing);
  const std::string dir = tmp.Sub("never");
  // Several cases sit right at a limit: 10 and 32768 sectors and 20000 players are each one step
  // outside. The twenty nines do not fit in 64 bits. Others give an option without its value, no
  // folder, two folders, a value for a plain switch, or --check together with an option for making
  // a game.
  const std::vector<std::vector<std::string>> cases = {
      {"--frobnicate", dir},
      {"-x", dir},
      {"--sectors", "abc", dir},
      {"--sectors", "12x", dir},
      {"--sectors", "0", dir},
      {"--sectors", "1", dir},
      {"--sectors=10", dir},
      {"--sectors", "32768", dir},
      {"--players", "20000", dir},
      {"--players", "0", dir},
      {"--players", "-5", dir},
      {"--seed", "-1", dir},
      {"--seed", "99999999999999999999", dir},
      {"--bbs-type", "WILDCAT", dir},
      {"--bbs-type", "GT   ", dir},
      {"--sysop", "Evil\x1B[2J", dir},
      {"--bbs-name", "\u20AC BBS", dir},
      {"--force", "--sysop", "\u263A", existing},
      {"--sectors"},
      {"--sectors", "10"},
      {},
      {dir, tmp.Sub("second")},
      {"--force=yes", dir},
      {"--check", "--sectors", "5", dir},
      {"--force", "--sectors", "0", existing},
      {"--force", "--bbs-type", "xyz", existing},
  };
  for (const auto& args : cases) {
    std::string shown;
    for (const auto& a : args) shown += " " + a;
    SCOPED_TRACE("kxsetup" + shown);
    const RunResult run = RunKxsetup(args);
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(Lines(run.err), 1) << run.err;
    // rfind with start position 0 can only match at the very beginning, so this tests that the
    // message starts with the program name.
    EXPECT_EQ(run.err.rfind("kxsetup: ", 0), 0u) << run.err;
    EXPECT_EQ(run.out, "");
    EXPECT_FALSE(fs::exists(dir));
    EXPECT_FALSE(fs::exists(tmp.Sub("second")));
    EXPECT_TRUE(Snapshot(existing) == before);
  }
}

TEST(kxsetupProgram, TooFewSectorsNamesTheSmallestSize) {
  testing::TempFolder tmp{"kxsetup_test"};
  for (const char* few : {"0", "1", "10"}) {
    const RunResult run = RunKxsetup({"--sectors", few, tmp.Sub("game")});
    EXPECT_EQ(run.status, 2);
    EXPECT_NE(run.err.find(std::string("--sectors ") + few + " is too few"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("smallest playable galaxy has 11 sectors"), std::string::npos) << run.err;
  }
  // Numbers that are no size at all are told the playable range.
  const RunResult too_many = RunKxsetup({"--sectors", "32768", tmp.Sub("game")});
  EXPECT_NE(too_many.err.find("from 11 to 32767"), std::string::npos) << too_many.err;
  // The same folder can be used without --force because the refused runs before it wrote nothing.
  // Had one of them left a game file there, this run would end with status 1.
  const RunResult smallest = RunKxsetup({"--sectors", "11", "--seed", "3", tmp.Sub("game")});
  ASSERT_EQ(smallest.status, 0) << smallest.err;
  EXPECT_EQ(RunKxsetup({"--check", tmp.Sub("game")}).status, 0);
}

TEST(kxsetupProgram, NamesAreStoredInThePcSetAndACutIsTold) {
  testing::TempFolder tmp{"kxsetup_test"};
  const std::string dir = tmp.Sub("game");
  const RunResult run = RunKxsetup({"--sysop", "Zo\u00EB Sysop", "--bbs-name", "\u00C9toile Station Network North",
                                    "--sectors", "20", dir});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err, "");
  EXPECT_NE(run.out.find("sysop \"Zo\u00EB Sysop\""), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("the BBS name is cut to its first 24 characters, \"\u00C9toile Station Network N\""),
            std::string::npos)
      << run.out;
  // A cut is told only for the name it happened to; the sysop name fits and must not be mentioned.
  EXPECT_EQ(run.out.find("sysop name is cut"), std::string::npos) << run.out;
  const auto config = RecordFile::Open("kx50info", 62, Access::kReadOnly, store::Folder::Open(dir))
                          .Read<store::ConfigRecord>(1);
  EXPECT_EQ(config.sysop_name, store::FixedText("Zo\x89 Sysop", 24));
  EXPECT_EQ(config.bbs_name, "\x90toile Station Network N");

  const RunResult refused = RunKxsetup({"--sysop", "Evil\x1B[2J", tmp.Sub("other")});
  EXPECT_EQ(refused.status, 2);
  EXPECT_NE(refused.err.find("--sysop \"Evil\\x1B[2J\" is refused: the control character U+001B"),
            std::string::npos)
      << refused.err;
  // The refused name is quoted in the message with its ESC written out as text, so that the raw
  // byte does not reach the terminal.
  EXPECT_EQ(refused.err.find('\x1B'), std::string::npos);
}

TEST(kxsetupProgram, HelpGivesTheReasonForThePlayerLimit) {
  const RunResult run = RunKxsetup({"--help"});
  EXPECT_EQ(run.status, 0);
  EXPECT_NE(run.out.find("19999"), std::string::npos);
  EXPECT_NE(run.out.find("20001"), std::string::npos);
  EXPECT_NE(run.out.find("--check"), std::string::npos);
}

// ---------------------------------------------------------------------------
// The check of a game folder.

void WriteConfig(const GameFolder& g, const store::ConfigRecord& c) {
  // Record 1 of kx50info is the configuration and record 2 the maintenance record. Writing only
  // the first leaves the maintenance day of the folder as it was.
  RecordFile::Open("kx50info", 62, Access::kReadWrite, g.folder()).Write(1, c);
}

// The fault and warning lines of a report, for failure messages.
std::string Shown(const CheckReport& report) {
  std::string out;
  for (const auto& f : report.findings) out += FindingLine(f) + "\n";
  return out;
}

// One single finding must have the wanted kind and hold all the words, in any order. Words spread
// over two findings do not count, and an empty word list would match any finding of that kind.
bool HasFinding(const CheckReport& report, bool fault, const std::vector<std::string>& words) {
  return std::any_of(report.findings.begin(), report.findings.end(), [&](const Finding& f) {
    return f.fault == fault && std::all_of(words.begin(), words.end(), [&](const std::string& w) {
             return f.text.find(w) != std::string::npos;
           });
  });
}

TEST(kxsetupCheck, SoundFoldersHaveNoFindings) {
  GameFolder known;
  known.AddPlayer(2, "Ann", "Star");
  known.AddPlayer(5, "Bob", "Comet");
  EXPECT_TRUE(CheckGameFolder(known.path()).findings.empty()) << Shown(CheckGameFolder(known.path()));

  testing::TempFolder tmp{"kxsetup_test"};
  for (int sectors : {kFewestSectors, 12, 500}) {
    GalaxyOptions o;
    o.sectors = sectors;
    o.players = 3;
    o.seed = static_cast<uint64_t>(sectors);
    const std::string dir = tmp.Sub(std::to_string(sectors));
    WriteGame(DrawGalaxy(o), dir, 13506);
    const CheckReport report = CheckGameFolder(dir);
    EXPECT_TRUE(report.findings.empty()) << sectors << " sectors:\n" << Shown(report);
  }
}

// Used by two tests. In WarningsAloneAreNoFault the word lists in faults describe warnings, and
// the test there looks for them with the fault flag off.
struct Breakage {
  const char* name;
  std::function<void(GameFolder&)> apply;
  std::vector<std::vector<std::string>> faults;  // each: the words one fault line holds
};

TEST(kxsetupCheck, NamesEveryFault) {
  // Each case changes one thing in a folder with 10 sectors, where Ann has slot 2 and stands at
  // place 1 of sector 1. One change may give several faults: cutting galmap.fil to 5 * 108 + 50 =
  // 590 bytes leaves five whole records and a piece of a sixth, so both the broken record and the
  // missing sectors are reported.
  const std::vector<Breakage> cases = {
      {"connection entry beyond the map",
       [](GameFolder& g) {
         auto c = GameFolder::Connections(4);
         c.connections(2) = 99;
         g.WriteConnections(4, c);
       },
       {{"galcon.fil", "sector 4", "position 2", "99"}}},
      {"connection entry of zero",
       [](GameFolder& g) {
         auto c = GameFolder::Connections(10);
         c.connections(6) = 0;
         g.WriteConnections(10, c);
       },
       {{"galcon.fil", "sector 10", "position 6", "holds 0"}}},
      {"galmap.fil cut inside a record",
       [](GameFolder& g) { fs::resize_file(g.File("galmap.fil"), 5 * 108 + 50); },
       {{"galmap.fil", "not a whole number"}, {"galmap.fil", "holds 5 sector records", "needs 10"}}},
      {"galcon.fil empty", [](GameFolder& g) { fs::resize_file(g.File("galcon.fil"), 0); },
       {{"galcon.fil", "holds 0 sector records"}}},
      {"players.fil missing", [](GameFolder& g) { fs::remove(g.File("players.fil")); },
       {{"players.fil is missing"}}},
      {"lottery.fil missing", [](GameFolder& g) { fs::remove(g.File("lottery.fil")); },
       {{"lottery.fil is missing"}}},
      {"kx50info missing", [](GameFolder& g) { fs::remove(g.File("kx50info")); },
       {{"kx50info is missing", "cannot be checked"}}},
      {"kx50info without its second record", [](GameFolder& g) { fs::resize_file(g.File("kx50info"), 62); },
       {{"kx50info holds 1 record", "two"}}},
      {"kx50info cut inside the configuration", [](GameFolder& g) { fs::resize_file(g.File("kx50info"), 30); },
       {{"kx50info", "not a whole number"}, {"kx50info", "cannot be checked"}}},
      {"galmap.fil a folder",
       [](GameFolder& g) {
         // The name exists but is no file, so the finding has to say that it cannot be opened, not
         // that it is missing.
         fs::remove(g.File("galmap.fil"));
         fs::create_directory(g.File("galmap.fil"));
       },
       {{"galmap.fil cannot be opened"}}},
      {"ship list naming a slot beyond the player file",
       [](GameFolder& g) {
         auto s = GameFolder::Sector(3);
         s.occupants(5) = 6;
         g.WriteSector(3, s);
       },
       {{"galmap.fil", "sector 3", "place 5", "slot 6"}}},
      {"ship list naming a free slot",
       [](GameFolder& g) {
         // Slot 4 lies within the player file but holds no player, since only slot 2 is filled.
         // This differs from the case above, where slot 6 does not exist at all.
         auto s = GameFolder::Sector(5);
         s.occupants(1) = 4;
         g.WriteSector(5, s);
       },
       {{"sector 5", "place 1", "slot 4", "free slot"}}},
      {"sector 1 full",
       [](GameFolder& g) {
         auto s = g.ReadSector(1);
         // Filling every place with slot 2 also lists that ship more than once, so this case
         // yields more faults than the one it names.
         s.occupants.items.fill(2);
         g.WriteSector(1, s);
       },
       {{"sector 1", "no free place"}}},
      {"no player slots",
       [](GameFolder& g) {
         auto c = GameFolder::Config();
         // Without a usable count the other files cannot be measured against the configuration, so
         // the finding also says that something cannot be checked.
         c.max_players = 0;
         WriteConfig(g, c);
       },
       {{"kx50info", "0 player slots", "cannot be checked"}}},
      {"negative sector count",
       [](GameFolder& g) {
         auto c = GameFolder::Config();
         c.sector_count = -3;
         WriteConfig(g, c);
       },
       {{"kx50info", "-3 sectors", "cannot be checked"}}},
      {"port class 6",
       [](GameFolder& g) {
         auto s = GameFolder::Sector(8);
         s.port_class = 6;
         g.WriteSector(8, s);
       },
       {{"galmap.fil", "sector 8", "port class 6"}}},
      {"more player slots than the game can mark",
       [](GameFolder& g) {
         auto c = GameFolder::Config();
         c.max_players = 20000;
         WriteConfig(g, c);
       },
       {{"kx50info", "20000 player slots", "at most 19999"}}},
      {"last maintenance day after today",
       [](GameFolder& g) {
         // The day is worked out from today, not fixed, so the case holds on whatever day the
         // tests run. The cast is needed because the sum is an int and the field has 16 bits.
         auto m = GameFolder::Maintenance();
         m.last_maintenance_day = static_cast<int16_t>(Today() + 5);
         RecordFile::Open("kx50info", 62, Access::kReadWrite, g.folder()).Write(2, m);
       },
       {{"kx50info", "last maintenance day", "5 days after today", "waits"}}},
      {"one ship listed twice in a sector",
       [](GameFolder& g) {
         auto s = g.ReadSector(1);
         s.occupants(7) = 2;
         g.WriteSector(1, s);
       },
       {{"galmap.fil", "sector 1", "place 7", "slot 2", "place 1 names already", "twice"}}},
      {"one ship listed twice side by side",
       [](GameFolder& g) {
         auto s = g.ReadSector(1);
         s.occupants(2) = s.occupants(1);
         g.WriteSector(1, s);
       },
       {{"galmap.fil", "sector 1", "place 2", "place 1 names already", "twice"}}},
      {"live player outside the map",
       [](GameFolder& g) {
         auto p = g.ReadPlayer(2);
         // One past the 10 sectors of the map.
         p.sector = 11;
         g.WritePlayer(2, p);
       },
       {{"players.fil", "player slot 2", "Ann", "sector 11"}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A new folder for each case keeps the damage of one out of the next. The player must be added
    // before apply, because several cases read slot 2 or the ship list of sector 1 and change what
    // they find.
    GameFolder g;
    g.AddPlayer(2, "Ann", "Star");
    c.apply(g);
    const CheckReport report = CheckGameFolder(g.path());
    // A lower bound, because one breakage may lead to further faults. The words of each expected
    // fault are then looked for one by one.
    EXPECT_GE(report.Faults(), static_cast<int>(c.faults.size()));
    for (const auto& words : c.faults) EXPECT_TRUE(HasFinding(report, true, words)) << Shown(report);
  }
}

TEST(kxsetupCheck, WarningsAloneAreNoFault) {
  const std::vector<Breakage> cases = {
      {"unknown BBS type",
       [](GameFolder& g) {
         auto c = GameFolder::Config();
         c.bbs_type = "WILDC";
         WriteConfig(g, c);
       },
       {{"WILDC", "PCB12"}}},
      {"sector 10 leads nowhere",
       [](GameFolder& g) {
         store::ConnectionRecord c;
         // Every entry names sector 10 itself, so it has no way out. Other sectors still lead to
         // it, and only the way back to sector 1 is lost.
         c.connections.items.fill(10);
         g.WriteConnections(10, c);
       },
       {{"sector 1 cannot be reached from 1 sector: 10"}}},
      {"nothing leads to sector 10",
       [](GameFolder& g) {
         // Sectors 6 and 9 are the ones that lead to sector 10. Both entries are turned back on
         // their own sector, since either one left in place would keep sector 10 within reach.
         auto six = GameFolder::Connections(6);
         six.connections(2) = 6;
         g.WriteConnections(6, six);
         auto nine = GameFolder::Connections(9);
         nine.connections(3) = 9;
         g.WriteConnections(9, nine);
       },
       {{"1 sector cannot be reached from sector 1: 10"}}},
      {"planet without 16-bit headroom",
       [](GameFolder& g) {
         auto s = GameFolder::Sector(6);
         // A stock of 32700 leaves room for only 67 more before the 16-bit limit of 32767.
         s.planet_goods(1) = 32700;
         g.WriteSector(6, s);
       },
       {{"sector 6", "planet food", "32700"}}},
      {"port without 16-bit headroom",
       [](GameFolder& g) {
         auto s = GameFolder::Sector(2);
         // Here the rate alone is too high: ten times 3300 is 33000, more than a signed 16-bit
         // number holds.
         s.port_restock(4) = 3300;
         g.WriteSector(2, s);
       },
       {{"sector 2", "port computers", "3300"}}},
      {"player listed in another sector than its own",
       [](GameFolder& g) {
         auto p = g.ReadPlayer(2);
         // Only the player record is changed. The ship list of sector 1 still names slot 2, so the
         // two files disagree about where the ship is.
         p.sector = 3;
         g.WritePlayer(2, p);
       },
       {{"player slot 2", "listed in sector 1", "sector 3"}}},
      {"live player no sector lists",
       [](GameFolder& g) {
         auto s = g.ReadSector(1);
         s.occupants(1) = 0;
         g.WriteSector(1, s);
       },
       {{"player slot 2", "(Ann)", "in sector 1", "no sector lists it", "Clear hull"}}},
      {"cloaked player no sector lists",
       [](GameFolder& g) {
         auto s = g.ReadSector(1);
         s.occupants(1) = 0;
         g.WriteSector(1, s);
         auto p = g.ReadPlayer(2);
         // The ship is missing from the lists as in the case before, but with its cloak on the
         // warning has to give that as well.
         p.equipment(store::cloak_state) = -1;
         g.WritePlayer(2, p);
       },
       {{"player slot 2", "no sector lists it", "its cloak is on"}}},
      {"winning number 1000",
       [](GameFolder& g) {
         auto l = GameFolder::Lottery();
         // One above 999, the highest winning number a new game may have.
         l.winning_number = 1000;
         RecordFile::Open("lottery.fil", 34, Access::kReadWrite, g.folder()).Write(1, l);
       },
       {{"lottery.fil", "1000"}}},
      {"galmap.fil longer than needed",
       [](GameFolder& g) { RecordFile::Open("galmap.fil", 108, Access::kReadWrite, g.folder()).Write(11, store::SectorRecord{}); },
       {{"galmap.fil holds 11 records", "first 10"}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    GameFolder g;
    g.AddPlayer(2, "Ann", "Star");
    c.apply(g);
    const CheckReport report = CheckGameFolder(g.path());
    // Exact, unlike the lower bound in the test for faults: a single fault beside the expected
    // warning would fail the case.
    EXPECT_EQ(report.Faults(), 0) << Shown(report);
    for (const auto& words : c.faults) EXPECT_TRUE(HasFinding(report, false, words)) << Shown(report);
  }
}

TEST(kxsetupCheck, LastMaintenanceDayMayNotPassToday) {
  GameFolder g;  // last maintenance on day kLastMaintenanceDay
  constexpr int16_t kDay = GameFolder::kLastMaintenanceDay;
  // Each pair gives the day taken as today and the words expected, with a null pointer for no
  // finding. The limit is strict: maintenance on the same day is fine, but if today is kDay - 1
  // the recorded day lies one day ahead. The sums are of type int, hence the cast back to 16 bits
  // in the call.
  const std::pair<int, const char*> cases[] = {
      {kDay + 30, nullptr}, {kDay, nullptr}, {kDay - 1, "1 day after today"}, {kDay - 400, "400 days after today"}};
  for (const auto& [today, words] : cases) {
    const CheckReport report = CheckGameFolder(g.path(), static_cast<int16_t>(today));
    if (words == nullptr) {
      EXPECT_TRUE(report.findings.empty()) << today << "\n" << Shown(report);
    } else {
      EXPECT_EQ(report.Faults(), 1) << Shown(report);
      EXPECT_TRUE(HasFinding(report, true, {"kx50info", words})) << Shown(report);
    }
  }
}

TEST(kxsetupCheck, LiveAndDestroyedShipsOffTheLists) {
  GameFolder g;
  g.AddPlayer(2, "Ann", "Star");
  g.AddPlayer(3, "Bob", "Comet");
  auto one = g.ReadSector(1);
  one.occupants.items.fill(0);  // neither is listed any more
  g.WriteSector(1, one);
  auto bob = g.ReadPlayer(3);
  bob.fighters = -20011;  // destroyed today: no longer in any list, rightly
  g.WritePlayer(3, bob);
  const CheckReport report = CheckGameFolder(g.path());
  // Both ships are off the lists, yet only one finding may come. It must be the one for slot 2,
  // because the destroyed ship in slot 3 gives no warning.
  ASSERT_EQ(report.findings.size(), 1u) << Shown(report);
  EXPECT_TRUE(HasFinding(report, false, {"player slot 2", "no sector lists it"})) << Shown(report);
}

// A negative sector number hides a ship in that sector: no fault, and no
// warning that no list holds it.
TEST(kxsetupCheck, AShipHiddenByANegativeSectorIsSound) {
  GameFolder g;
  g.AddPlayer(2, "Ann", "Star");
  auto one = g.ReadSector(1);
  one.occupants.items.fill(0);
  g.WriteSector(1, one);
  auto ann = g.ReadPlayer(2);
  // Stands for sector 1 with the ship hidden, so the empty list there is in order.
  ann.sector = -1;
  g.WritePlayer(2, ann);
  EXPECT_TRUE(CheckGameFolder(g.path()).findings.empty()) << Shown(CheckGameFolder(g.path()));
  // Without its sign this is 11, one past the map. The minus sign does not excuse a sector that
  // does not exist, and the finding is a fault.
  ann.sector = static_cast<int16_t>(-(GameFolder::kSectors + 1));
  g.WritePlayer(2, ann);
  EXPECT_TRUE(HasFinding(CheckGameFolder(g.path()), true, {"player slot 2", "which is no sector"}));
}

// A damaged name holding a NUL, an ESC sequence and a PC character set
// letter: the finding goes on past the NUL, sends no control byte to the
// terminal, and shows the letter as it looks in the game.
TEST(kxsetupCheck, NamesInFindingsAreShownEscaped) {
  GameFolder g;
  // The length has to be given because the name contains a NUL: 3 letters, the NUL, ESC, the 3
  // characters [2J, the byte 0x9A, a backslash and an x make 11.
  g.AddPlayer(2, std::string("Ann\0\x1B[2J\x9A\\x", 11), "Star");
  auto p = g.ReadPlayer(2);
  // Moves the ship off the map, which produces a finding that quotes the damaged name.
  p.sector = 11;
  g.WritePlayer(2, p);
  auto c = GameFolder::Config();
  // Five bytes in all, the full width of the field, with a bell and a NUL in the middle. An
  // unknown type is only a warning; the status of 1 below comes from the player's sector.
  c.bbs_type = std::string("G\x07\0T ", 5);
  WriteConfig(g, c);
  const RunResult run = RunKxsetup({"--check", g.path()});
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.out.find("player slot 2 (Ann\\x00\\x1B[2J\u00DC\\\\x) is in sector 11, which is no sector"),
            std::string::npos)
      << run.out;
  EXPECT_NE(run.out.find("BBS type \"G\\x07\\x00T \" is not one the game knows"), std::string::npos) << run.out;
  for (const char ch : run.out) {
    // Plain char may be signed, and the bytes of a UTF-8 letter would then be negative and count
    // as less than 0x20. The cast keeps them out, and newlines are allowed because they end the
    // lines of the report.
    EXPECT_FALSE(static_cast<unsigned char>(ch) < 0x20 && ch != '\n') << "control byte " << int{ch} << " in\n" << run.out;
  }
}

TEST(kxsetupCheck, WarningsAloneLeaveTheExitStatusAtZero) {
  GameFolder g;
  g.AddPlayer(2, "Ann", "Star");
  auto one = g.ReadSector(1);
  // Takes Ann off the list of her sector, which gives a warning but no fault. The exit status
  // follows the faults alone, while the closing line still counts the warning.
  one.occupants(1) = 0;
  g.WriteSector(1, one);
  const RunResult run = RunKxsetup({"--check", g.path()});
  EXPECT_EQ(run.status, 0) << run.out;
  EXPECT_NE(run.out.find("warning: players.fil: player slot 2 (Ann)"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("no faults found (1 warning)"), std::string::npos) << run.out;
}

TEST(kxsetupCheck, ProgramExitStatusAndNothingWritten) {
  GameFolder g;
  RunResult run = RunKxsetup({"--check", g.path()});
  EXPECT_EQ(run.status, 0) << run.out;
  // A sound folder gets a single line, with no list of the files that were checked.
  EXPECT_EQ(Lines(run.out), 1) << run.out;

  auto c = GameFolder::Connections(4);
  c.connections(2) = 99;
  g.WriteConnections(4, c);
  // Leaves 391 bytes, three whole player records and 7 bytes of a fourth. With the bad connection
  // above there are faults in two files, and both have to be reported in one run.
  fs::resize_file(g.File("players.fil"), 3 * 128 + 7);
  // Taken after the damage is done, so the comparison below shows that the check leaves faulty
  // files as they are and does not mend them.
  const auto before = Snapshot(g.path());
  run = RunKxsetup({"--check", g.path()});
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.out.find("fault: galcon.fil: sector 4, position 2 holds 99"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("fault: players.fil"), std::string::npos) << run.out;
  EXPECT_TRUE(Snapshot(g.path()) == before);
  EXPECT_EQ(std::distance(fs::directory_iterator(g.path()), fs::directory_iterator()), 5);

  testing::TempFolder tmp{"kxsetup_test"};
  // The command line is in order here, so a folder that cannot be opened gives status 1 and not 2.
  // The check must not create the folder either.
  run = RunKxsetup({"--check", tmp.Sub("nowhere")});
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.out.find("cannot be opened"), std::string::npos) << run.out;
  EXPECT_FALSE(fs::exists(tmp.Sub("nowhere")));
}

}  // namespace
}  // namespace kx::setup
