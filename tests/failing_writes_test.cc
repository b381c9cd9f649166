// A failing disk: one scripted game of two calls replayed once for every
// record write it makes, that write failing (EIO, then ENOSPC), and files cut
// short while a call runs. Whatever write fails, the call ends through the
// error trap, no record is torn, no ship is lost from the ship lists, and the
// caller's next sign-on finds a sound galaxy.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "game/call.h"
#include "game/combat.h"
#include "game/game_state.h"
#include "game/menus.h"
#include "game/mines.h"
#include "game/moving.h"
#include "game/planet_goods.h"
#include "game/port_trading.h"
#include "game/ship_loss.h"
#include "game/stasis_fields.h"
#include "game/station_fighters.h"
#include "store/game_files.h"
#include "store/record_file.h"
#include "store/records.h"
#include "store/run_error.h"
#include "tests/call_harness.h"
#include "tests/game_fixture.h"
#include "tests/game_folder.h"
#include "tests/tool_run.h"

namespace kx::testing {
namespace {

using store::PlayerRecord;
using store::SectorRecord;

const std::string kTrapLine = "Please notify SYSOP: Program failure";
const std::string kMainPrompt = "Option (H=help)?";
const std::string kFightersAsk = "A)ttack  R)etreat  C)ommandeer  P)assword  S)elf-destruct?";

const game::KxlibBinding& Kxlib() {
  static const game::KxlibBinding kxlib = game::KxlibBinding::LoadFrom(KXLIB_PATH);
  return kxlib;
}

// --- The fault seam of the record store ---

struct WriteFaultCase {
  int err;
  int16_t code;
};

TEST(StoreFaultSeam, TheArmedWriteFailsWithItsErrorAndWritesNothing) {
  for (const WriteFaultCase c : {WriteFaultCase{EIO, kFileAccess}, WriteFaultCase{ENOSPC, kDiskFull}}) {
    SCOPED_TRACE(c.err);
    GameFolder game;
    store::RecordFile file = store::RecordFile::Open(store::kSectorFile, SectorRecord::kLength,
                                                     store::Access::kReadWrite, game.folder());
    SectorRecord r = game.ReadSector(3);
    r.sector_mines = 7;
    store::ArmStoreFaults({.write_fail = 2, .write_errno = c.err});
    file.Write(1, game.ReadSector(1));  // the first write goes through
    try {
      file.Write(3, r);
      ADD_FAILURE() << "the second write did not fail";
    } catch (const RunError& e) {
      EXPECT_EQ(e.code(), c.code);
    }
    EXPECT_EQ(game.ReadSector(3), GameFolder::Sector(3)) << "nothing of the failed write reached the file";
    file.Write(3, r);  // only that one write fails
    EXPECT_EQ(game.ReadSector(3).sector_mines, 7);
    EXPECT_EQ(store::StoreWritesCounted(), 3);
    store::ArmStoreFaults({});
  }
}

TEST(StoreFaultSeam, TheArmedReadComesBackCutShort) {
  GameFolder game;
  const store::RecordFile file = store::RecordFile::Open(store::kPlayerFile, PlayerRecord::kLength,
                                                         store::Access::kReadOnly, game.folder());
  store::ArmStoreFaults({.read_short = 2});
  EXPECT_NO_THROW(file.Read<PlayerRecord>(1));
  try {
    (void)file.Read<PlayerRecord>(1);
    ADD_FAILURE() << "the second read was whole";
  } catch (const RunError& e) {
    EXPECT_EQ(e.code(), kPastEndOfFile);
  }
  EXPECT_NO_THROW(file.Read<PlayerRecord>(1));
  EXPECT_EQ(store::StoreReadsCounted(), 3);
  store::ArmStoreFaults({});
}

// --- The galaxy after a call ---

// Every file of the folder holds whole records, each of which decodes.
void ExpectWholeRecords(const GameFolder& game) {
  const struct {
    const char* name;
    int length;
  } files[] = {{store::kPlayerFile, PlayerRecord::kLength},
               {store::kSectorFile, SectorRecord::kLength},
               {store::kConnectionFile, store::ConnectionRecord::kLength},
               {store::kInfoFile, store::ConfigRecord::kLength},
               {store::kLotteryFile, store::LotteryRecord::kLength}};
  for (const auto& f : files) {
    const auto size = std::filesystem::file_size(game.File(f.name));
    EXPECT_EQ(size % static_cast<std::uintmax_t>(f.length), 0u) << f.name << " ends in a torn record";
    const store::RecordFile file = store::RecordFile::Open(f.name, f.length, store::Access::kReadOnly, game.folder());
    std::vector<uint8_t> bytes(size - size % static_cast<std::uintmax_t>(f.length));
    const int count = static_cast<int>(bytes.size() / static_cast<std::size_t>(f.length));
    EXPECT_NO_THROW(file.ReadRange(1, count, bytes)) << f.name;
  }
  EXPECT_EQ(game.ReadSector(GameFolder::kSectors).occupants.size(), 12u);
  EXPECT_NO_THROW(game.ReadPlayer(GameFolder::kPlayers));
}

// Where each player slot is listed: sector and place, in order.
std::map<int, std::vector<int>> Listings(const GameFolder& game) {
  std::map<int, std::vector<int>> at;
  for (int s = 1; s <= GameFolder::kSectors; ++s) {
    const SectorRecord r = game.ReadSector(s);
    for (int k = 1; k <= 12; ++k) {
      if (r.occupants(k) != 0) at[r.occupants(k)].push_back(s);
    }
  }
  return at;
}

bool Live(const PlayerRecord& p) { return !p.IsFree() && p.fighters >= 0; }
// The game's own rule: a ship whose cloak is on, or whose record marks it
// hidden with a negative sector, is on no ship list.
bool Hidden(const PlayerRecord& p) { return p.sector < 0 || p.equipment(store::cloak_state) < 0; }

// The faults of the ship lists. Strict: every live ship is listed exactly
// once, in the sector its record names, nowhere else; a hidden ship (or one
// in hidden_before, hidden when the call began and not moved since) at most
// once, there. Not strict (a call cut off between two writes of a move): no
// live ship is on no list or twice on one, and a ship listed in two sectors
// is listed where its record says.
std::vector<std::string> ListingFaults(const GameFolder& game, bool strict, const std::set<int>& hidden_before = {}) {
  std::vector<std::string> faults;
  const auto at = Listings(game);
  for (int slot = 1; slot <= GameFolder::kPlayers; ++slot) {
    const PlayerRecord p = game.ReadPlayer(slot);
    const auto found = at.find(slot);
    const std::vector<int> where = found == at.end() ? std::vector<int>{} : found->second;
    const std::string who = "slot " + std::to_string(slot) + " (record: sector " + std::to_string(p.sector) + ")";
    std::string listed;
    for (const int s : where) listed += " " + std::to_string(s);
    if (!Live(p)) {
      if (p.IsFree() && !where.empty()) faults.push_back(who + " is free but listed in" + listed);
      continue;
    }
    const int own = std::abs(static_cast<int>(p.sector));
    const std::set<int> sectors(where.begin(), where.end());
    if (sectors.size() < where.size()) faults.push_back(who + " is listed twice in one sector:" + listed);
    const bool hidden = Hidden(p) || hidden_before.count(slot) != 0;
    if (hidden) {
      if (where.size() > 1 || (where.size() == 1 && where[0] != own)) {
        faults.push_back(who + " is hidden but listed in" + listed);
      }
    } else if (strict) {
      if (where.size() != 1 || where[0] != own) faults.push_back(who + " is listed in" + (listed.empty() ? " no sector" : listed));
    } else if (where.empty()) {
      faults.push_back(who + " is listed in no sector");
    } else if (sectors.size() > 1 && sectors.count(own) == 0) {
      faults.push_back(who + " is listed in" + listed + ", never in its own sector");
    }
  }
  return faults;
}

// kxsetup --check on the folder: its exit status and its report.
ToolRun CheckFolder(const GameFolder& game) {
  TempFolder scratch{"failing_writes"};
  return RunTool(scratch, std::string(KXSETUP_PATH) + " --check " + game.path());
}

// --- The scripted game ---

struct Call {
  std::string caller;
  std::vector<std::string> keys;  // each typed with a carriage return
};

// A newcomer names a ship, moves, buys at a port, stations fighters with a
// password and quits; a returning player meets those fighters and retreats,
// moves twice, buys, warps to a sector it names and quits with its cloak
// switched on.
const std::vector<Call>& Script() {
  static const std::vector<Call> script = {
      {"New Caller", {"Fresh Ship", "y", "", "m", "2", "p", "5", "", "f", "10", "n", "mine", "q", "y"}},
      {"Test Caller", {"", "m", "2", "r", "m", "4", "p", "5", "", "m", "8", "o", "w", "y", "9", "q", "y", "n", "y"}},
  };
  return script;
}

constexpr int kReturning = 1;  // Test Caller's slot

// The galaxy the script starts from: the returning player in slot 1 with the
// fuel and gold to warp and cloak, an Ultra warp generator and a cloak fitted.
void PrepareGalaxy(GameFolder& game) {
  game.AddPlayer(kReturning, "Test Caller", "Test Ship");
  PlayerRecord p = game.ReadPlayer(kReturning);
  p.fuel = 2000000;
  p.gold = 100000;
  p.fighters = 400;
  p.equipment(store::warp_level) = 3;
  p.equipment(store::cloak_state) = 1;
  game.WritePlayer(kReturning, p);
}

struct CallEnd {
  int status = -1;
  std::string sent;            // everything the caller was sent
  std::string reported;        // the trap's lines for the local console alone (no line open yet)
  std::vector<std::string> window;
};

// One call of caller on the last maintenance day (no maintenance run), keys
// typed, then the line drops.
CallEnd PlayCall(const GameFolder& game, const std::string& caller, const std::vector<std::string>& keys) {
  std::ofstream(game.File("kx.def")) << caller << "\n9600\n3600\n";
  CallWorld w{&game.folder()};
  w.clock.date = {1, 1, 2025};
  for (const std::string& k : keys) w.Type(k + "\r");
  w.HangUp();
  CallEnd end;
  end.status = game::RunCall(w.seams(), Kxlib(), "COM1");
  end.sent = w.caller.bytes;
  for (const std::string& line : w.reports) end.reported += line + "\n";
  end.window = WindowLines(w.caller.bytes);
  return end;
}

struct Replay {
  int failed_call = -1;  // index into the script of the call that ended in error; -1 none
  CallEnd end;
  int64_t writes = 0;    // record writes tried
  int64_t reads = 0;     // record reads made
};

// The script from its start with faults armed; stops after the first call
// that does not end normally.
Replay PlayScript(const GameFolder& game, const store::StoreFaults& faults) {
  Replay replay;
  store::ArmStoreFaults(faults);
  for (std::size_t i = 0; i < Script().size(); ++i) {
    replay.end = PlayCall(game, Script()[i].caller, Script()[i].keys);
    if (replay.end.status != 0) {
      replay.failed_call = static_cast<int>(i);
      break;
    }
  }
  replay.writes = store::StoreWritesCounted();
  replay.reads = store::StoreReadsCounted();
  store::ArmStoreFaults({});
  return replay;
}

std::string ErrorLog(const GameFolder& game) { return ReadFile(game.File("kx50.ERR")); }

// The slot player_name holds; 0 for none.
int SlotOf(const GameFolder& game, const std::string& player_name) {
  for (int slot = 1; slot <= GameFolder::kPlayers; ++slot) {
    if (TrimRight(game.ReadPlayer(slot).player_name) == player_name) return slot;
  }
  return 0;
}

TEST(FailingWritesScript, PlaysThroughAndEndsSoundWithoutFaults) {
  GameFolder game;
  PrepareGalaxy(game);
  store::ArmStoreFaults({});
  CallEnd end_of_returning;
  for (const Call& call : Script()) {
    const CallEnd end = PlayCall(game, call.caller, call.keys);
    if (call.caller == "Test Caller") end_of_returning = end;
    EXPECT_EQ(end.status, 0) << call.caller;
    EXPECT_NE(std::find(end.window.begin(), end.window.end(), "Thanks for playing Kestrava 5.0"), end.window.end())
        << call.caller << " quit";
  }
  const PlayerRecord newcomer = game.ReadPlayer(SlotOf(game, "New Caller"));
  EXPECT_EQ(newcomer.sector, 2);
  EXPECT_EQ(newcomer.cargo(1), 5);
  EXPECT_EQ(game.ReadSector(2).fighter_count, 10);
  const PlayerRecord returning = game.ReadPlayer(kReturning);
  EXPECT_EQ(Count(end_of_returning.sent, "R)etreat"), 1);
  EXPECT_EQ(returning.sector, 9);
  EXPECT_EQ(returning.equipment(store::cloak_state), -1);
  EXPECT_TRUE(Listings(game)[kReturning].empty()) << "the cloak keeps the ship off the lists";
  EXPECT_EQ(ListingFaults(game, true), std::vector<std::string>{});
  EXPECT_EQ(ErrorLog(game), "");
  EXPECT_EQ(CheckFolder(game).status, 0);
}

// --- The next sign-on ---

struct ListingCase {
  const char* what;
  int16_t sector;             // the record's
  int16_t cloak;              // cloak_state on file
  int16_t hull;               // hull_colour
  std::vector<int> listed;    // sectors listing the ship before the call
  bool own_full;              // the ship's own sector has no free place
  std::vector<int> after;     // sectors listing it after the sign-on
  int16_t sector_after;       // the record's after the sign-on
};

void PrintTo(const ListingCase& c, std::ostream* os) { *os << c.what; }

class SignOnListingTest : public ::testing::TestWithParam<ListingCase> {};

TEST_P(SignOnListingTest, TheShipIsListedOnceWhereItsRecordSaysUnlessItIsHidden) {
  const ListingCase& c = GetParam();
  GameFolder game;
  PrepareGalaxy(game);
  PlayerRecord p = game.ReadPlayer(kReturning);
  p.sector = c.sector;
  p.previous_sector = 1;
  p.equipment(store::cloak_state) = c.cloak;
  p.hull_colour = c.hull;
  game.WritePlayer(kReturning, p);
  for (int s = 1; s <= GameFolder::kSectors; ++s) {
    SectorRecord r = game.ReadSector(s);
    for (int k = 1; k <= 12; ++k) {
      if (r.occupants(k) == kReturning) r.occupants(k) = 0;
    }
    // Another ship, in every place, fills the sector.
    if (c.own_full && s == c.sector) {
      for (int k = 1; k <= 12; ++k) r.occupants(k) = 2;
    }
    if (std::find(c.listed.begin(), c.listed.end(), s) != c.listed.end()) r.occupants(12) = kReturning;
    game.WriteSector(s, r);
  }
  if (c.own_full) game.AddPlayer(2, "Other Caller", "Other Ship");
  const CallEnd end = PlayCall(game, "Test Caller", {""});
  EXPECT_EQ(end.status, 0);
  EXPECT_EQ(Listings(game)[kReturning], c.after);
  EXPECT_EQ(game.ReadPlayer(kReturning).sector, c.sector_after);
  EXPECT_GE(game.ReadPlayer(kReturning).equipment(store::cloak_state), 0) << "sign-on switches the cloak off";
}

constexpr int16_t kPlainHull = 0;
constexpr int16_t kClearHull = 3;

INSTANTIATE_TEST_SUITE_P(
    Cases, SignOnListingTest,
    ::testing::Values(ListingCase{"cloaked", 5, -1, kPlainHull, {}, false, {}, 5},
                      ListingCase{"hidden by its Clear hull", 5, 1, kClearHull, {}, false, {}, 5},
                      ListingCase{"listed at home", 5, 1, kPlainHull, {5}, false, {5}, 5},
                      ListingCase{"listed at home and where it came from", 5, 1, kPlainHull, {3, 5}, false, {5}, 5},
                      ListingCase{"listed only where it came from", 5, 1, kPlainHull, {3}, false, {5}, 5},
                      ListingCase{"listed in two other sectors", 5, 1, kPlainHull, {3, 8}, false, {5}, 5},
                      ListingCase{"listed elsewhere, its own sector full", 5, 1, kPlainHull, {8, 10}, true, {8}, 8}),
    [](const ::testing::TestParamInfo<ListingCase>& info) {
      std::string name;
      for (const char* ch = info.param.what; *ch != 0; ++ch) {
        if (std::isalnum(static_cast<unsigned char>(*ch))) name += *ch;
      }
      return name;
    });

class FailingWritesTest : public ::testing::TestWithParam<int> {};

TEST_P(FailingWritesTest, EveryWriteOfTheScriptFailingInTurnLeavesASoundGalaxy) {
  const int err = GetParam();
  const int16_t code = store::ErrorCodeOf(err);
  int64_t writes = 0;
  {
    GameFolder game;
    PrepareGalaxy(game);
    const Replay clean = PlayScript(game, {});
    ASSERT_EQ(clean.failed_call, -1);
    writes = clean.writes;
  }
  const auto started = std::chrono::steady_clock::now();
  std::map<std::string, int> failing;  // check -> replays failing it
  for (int64_t n = 1; n <= writes; ++n) {
    SCOPED_TRACE("write " + std::to_string(n) + " of " + std::to_string(writes) + " fails");
    GameFolder game;
    PrepareGalaxy(game);
    const Replay replay = PlayScript(game, {.write_fail = n, .write_errno = err});
    ASSERT_NE(replay.failed_call, -1) << "the failing write ended no call";
    const Call& call = Script()[static_cast<std::size_t>(replay.failed_call)];
    auto note = [&](const std::string& check, bool ok) {
      if (!ok) ++failing[check];
      return ok;
    };

    // The trap's lines, the log's line and the error status.
    EXPECT_TRUE(note("error status", replay.end.status == 1)) << replay.end.status;
    const std::string error_line = "Error  " + std::to_string(code) + " in line ";
    EXPECT_TRUE(note("trap lines", Count(replay.end.sent, kTrapLine) == 1 && Count(replay.end.sent, error_line) == 1));
    const std::string log = ErrorLog(game);
    EXPECT_TRUE(note("kx50.ERR", Count(log, "\r\n") == 1 && log.starts_with("ERROR  " + std::to_string(code) + "  AT LINE ")))
        << log;

    ExpectWholeRecords(game);
    const std::vector<std::string> cut_off = ListingFaults(game, false);
    EXPECT_TRUE(note("listed after the failure", cut_off.empty())) << ::testing::PrintToString(cut_off);
    const ToolRun check = CheckFolder(game);
    EXPECT_TRUE(note("kxsetup --check after the failure", check.status == 0)) << check.out;

    // The caller of the failed call comes back and signs on normally.
    std::set<int> hidden;
    for (int slot = 1; slot <= GameFolder::kPlayers; ++slot) {
      const PlayerRecord p = game.ReadPlayer(slot);
      if (Live(p) && Hidden(p)) hidden.insert(slot);
    }
    const int slot = SlotOf(game, call.caller);
    const bool has_ship = slot != 0 && Live(game.ReadPlayer(slot));
    const std::vector<std::string> keys =
        has_ship ? std::vector<std::string>{""} : std::vector<std::string>{"Fresh Ship", "y", ""};
    const CallEnd again = PlayCall(game, call.caller, keys);
    // It ends at the main prompt, or at the question of the fighters in the
    // sector the ship is in.
    const std::string last = again.window.empty() ? "" : TrimRight(again.window.back());
    EXPECT_TRUE(note("sign-on after the failure", again.status == 0 && (last == kMainPrompt || last == kFightersAsk)))
        << ::testing::PrintToString(again.window);
    const std::vector<std::string> after = ListingFaults(game, true, hidden);
    EXPECT_TRUE(note("listed once after the sign-on", after.empty())) << ::testing::PrintToString(after);
    const ToolRun recheck = CheckFolder(game);
    EXPECT_TRUE(note("kxsetup --check after the sign-on",
                     recheck.status == 0 && recheck.out.find("but its record names") == std::string::npos))
        << recheck.out;
    EXPECT_EQ(Count(ErrorLog(game), "\r\n"), 1) << "the sign-on after the failure logs no error";
  }
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  std::printf("errno %d: %lld writes, %lld replays in %.2f s\n", err, static_cast<long long>(writes),
              static_cast<long long>(writes), seconds);
  for (const auto& [check, count] : failing) std::printf("  %d replays failed: %s\n", count, check.c_str());
}

INSTANTIATE_TEST_SUITE_P(Errors, FailingWritesTest, ::testing::Values(EIO, ENOSPC),
                         [](const ::testing::TestParamInfo<int>& info) {
                           return std::string(info.param == EIO ? "EIO" : "ENOSPC");
                         });

// --- Files cut short ---

// Every record read of the script coming back short in turn: a run-time
// error through the trap and the log each time, never a crash, and nothing
// written is torn.
TEST(ShortReads, EveryReadOfTheScriptCutShortInTurnIsAClearRunTimeError) {
  int64_t reads = 0;
  {
    GameFolder game;
    PrepareGalaxy(game);
    reads = PlayScript(game, {}).reads;
  }
  ASSERT_GT(reads, 0);
  for (int64_t n = 1; n <= reads; ++n) {
    SCOPED_TRACE("read " + std::to_string(n) + " of " + std::to_string(reads) + " is short");
    GameFolder game;
    PrepareGalaxy(game);
    const Replay replay = PlayScript(game, {.read_short = n});
    ASSERT_NE(replay.failed_call, -1);
    EXPECT_EQ(replay.end.status, 1);
    const std::string error_line = "Error  " + std::to_string(kPastEndOfFile) + " in line ";
    EXPECT_EQ(Count(replay.end.sent + replay.end.reported, error_line), 1);
    EXPECT_TRUE(ErrorLog(game).starts_with("ERROR  " + std::to_string(kPastEndOfFile) + "  AT LINE ")) << ErrorLog(game);
    ExpectWholeRecords(game);
  }
  std::printf("%lld reads, each cut short in one replay\n", static_cast<long long>(reads));
}

// The loss of the own ship writes two records; whichever of them fails, no
// live ship is left on no list.
class DestroyedShipWriteTest : public GameTest, public ::testing::WithParamInterface<int> {};

TEST_P(DestroyedShipWriteTest, AFailingWriteOfTheLossLeavesNoLiveShipUnlisted) {
  ASSERT_EQ(ListingFaults(game, true), std::vector<std::string>{});
  store::ArmStoreFaults({.write_fail = GetParam(), .write_errno = EIO});
  w.Type("\r");
  EXPECT_EQ(Play({game::DestroyShip}), 1);
  store::ArmStoreFaults({});
  EXPECT_EQ(Count(w.caller.bytes, kTrapLine), 1);
  EXPECT_EQ(ListingFaults(game, false), std::vector<std::string>{});
  EXPECT_EQ(CheckFolder(game).status, 0);
}

INSTANTIATE_TEST_SUITE_P(EachWrite, DestroyedShipWriteTest, ::testing::Values(1, 2));

struct CutCase {
  const char* file;
  off_t size;      // bytes left
  int16_t code;    // the run-time error
};

void PrintTo(const CutCase& c, std::ostream* os) { *os << c.file << " cut to " << c.size << " bytes"; }

class CutFileTest : public GameTest, public ::testing::WithParamInterface<CutCase> {};

// A file cut short by something outside the game while the caller is at the
// main prompt: the move that reads it next ends the call through the trap.
TEST_P(CutFileTest, AMoveAfterTheFileIsCutEndsTheCallThroughTheTrap) {
  const CutCase& c = GetParam();
  ASSERT_EQ(::truncate(game.File(c.file).c_str(), c.size), 0);
  w.Type("m\r").Type("2\r");
  EXPECT_EQ(Play({game::MainPrompt}), 1);
  EXPECT_EQ(Count(w.caller.bytes, kTrapLine), 1);
  EXPECT_EQ(Count(w.caller.bytes, "Error  " + std::to_string(c.code) + " in line "), 1);
  EXPECT_TRUE(ReadFile(game.File("kx50.ERR")).starts_with("ERROR  " + std::to_string(c.code) + "  AT LINE "));
}

INSTANTIATE_TEST_SUITE_P(
    Files, CutFileTest,
    ::testing::Values(CutCase{store::kSectorFile, SectorRecord::kLength + SectorRecord::kLength / 2, kPastEndOfFile},
                      CutCase{store::kSectorFile, SectorRecord::kLength, kBadRecordNumber},
                      CutCase{store::kPlayerFile, PlayerRecord::kLength / 2, kPastEndOfFile},
                      CutCase{store::kPlayerFile, 0, kBadRecordNumber}),
    [](const ::testing::TestParamInfo<CutCase>& info) {
      std::string name = std::string(info.param.file) + "_" + std::to_string(info.param.size);
      for (char& ch : name) {
        if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
      }
      return name;
    });


// --- A command that moves amounts between two records ---

// What the galaxy holds, summed over every live ship and every sector: the
// amounts a command moves between records.
struct Amounts {
  double fighters = 0;
  double mines = 0;
  double goods[4] = {0, 0, 0, 0};
  double gold = 0;  // aboard and in stasis fields

  bool operator==(const Amounts&) const = default;
};

void PrintTo(const Amounts& a, std::ostream* os) {
  *os << "fighters " << a.fighters << ", mines " << a.mines << ", goods " << a.goods[0] << "/" << a.goods[1] << "/"
      << a.goods[2] << "/" << a.goods[3] << ", gold " << a.gold;
}

constexpr int kCaller = 1;  // the caller, in sector 1

// What one ship carries.
Amounts Aboard(const PlayerRecord& p) {
  Amounts a;
  a.fighters = p.fighters;
  a.mines = std::max<int>(p.mines, 0);
  for (int k = 1; k <= 4; ++k) a.goods[k - 1] = p.cargo(k);
  a.gold = p.gold;
  return a;
}

Amounts AmountsOf(const GameFolder& game) {
  Amounts a;
  for (int slot = 1; slot <= GameFolder::kPlayers; ++slot) {
    const PlayerRecord p = game.ReadPlayer(slot);
    if (!Live(p)) continue;
    const Amounts ship = Aboard(p);
    a.fighters += ship.fighters;
    a.mines += ship.mines;
    for (int k = 0; k < 4; ++k) a.goods[k] += ship.goods[k];
    a.gold += ship.gold;
  }
  for (int s = 1; s <= GameFolder::kSectors; ++s) {
    const SectorRecord r = game.ReadSector(s);
    a.fighters += r.fighter_count;
    a.mines += std::max<int>(r.sector_mines, 0);
    for (int k = 1; k <= 4; ++k) a.goods[k - 1] += r.port_goods(k) + r.planet_goods(k);
    a.gold += r.stasis_gold;
  }
  return a;
}

constexpr int kOther = 2;  // the other player, in the caller's sector

// One play of a case in a fresh game: the fixture set up, the case prepared,
// the steps played with faults armed.
struct MoveCase;
class MovePlay : public GameTest {
 public:
  using GameTest::EditPlayer;
  using GameTest::EditSector;
  using GameTest::StationGroup;
  void TestBody() override {}
  int Run(const MoveCase& c, const store::StoreFaults& faults);
  GameFolder& folder() { return game; }
  const std::string& sent() const { return w.caller.bytes; }

  Amounts before;
  Amounts aboard_before;  // the caller's ship's
  int64_t writes = 0;
};

struct MoveCase {
  const char* what;
  game::Step first;
  std::vector<std::string> keys;           // each typed with a carriage return
  std::function<void(MovePlay&)> prepare;  // edits the files before the state is loaded
  bool moves = true;                       // false: the command moves a ship, no amount
};

void PrintTo(const MoveCase& c, std::ostream* os) { *os << c.what; }

int MovePlay::Run(const MoveCase& c, const store::StoreFaults& faults) {
  SetUp();
  c.prepare(*this);
  Reload();
  before = AmountsOf(game);
  aboard_before = Aboard(game.ReadPlayer(kCaller));
  for (const std::string& k : c.keys) w.Type(k + "\r");
  store::ArmStoreFaults(faults);
  const int status = Play(c.first);
  writes = store::StoreWritesCounted();
  store::ArmStoreFaults({});
  TearDown();
  return status;
}

// The other player's ship, listed in the caller's sector 1, with fighters and
// armor; warp < 0: its emergency warp armed.
void AddOther(GameFolder& game, int16_t warp) {
  game.AddPlayer(kOther, "Other Caller", "Other Ship");
  PlayerRecord p = game.ReadPlayer(kOther);
  p.fighters = 60;
  p.armor = 5;
  p.equipment(store::warp_level) = warp;
  game.WritePlayer(kOther, p);
}

// The caller's own stasis field in sector 1 (1000 grams, 500 gAu, password
// "pw"), and the gear to open it.
void OwnFieldHere(MovePlay& t) {
  t.EditPlayer(kCaller, [](PlayerRecord& p) {
    p.fuel = 100000;
    p.equipment(store::stasis_gear) = 1;
  });
  t.EditSector(1, [](SectorRecord& r) {
    r.stasis_owner = kCaller;
    r.stasis_fuel = 1000;
    r.stasis_gold = 500;
    r.stasis_password = store::FixedText("pw", 12);
  });
}

// A case's name for the test's name: its letters and digits.
template <class Case>
std::string CaseName(const ::testing::TestParamInfo<Case>& info) {
  std::string name;
  for (const char* ch = info.param.what; *ch != 0; ++ch) {
    if (std::isalnum(static_cast<unsigned char>(*ch))) name += *ch;
  }
  return name;
}

class FailingMoveTest : public ::testing::TestWithParam<MoveCase> {};

TEST_P(FailingMoveTest, EveryWriteFailingInTurnNeitherDoublesNorLosesWhatTheCommandMoves) {
  const MoveCase& c = GetParam();
  Amounts after;
  int64_t writes = 0;
  {
    MovePlay clean;
    clean.Run(c, {});
    after = AmountsOf(clean.folder());
    writes = clean.writes;
    if (c.moves) {
      ASSERT_NE(Aboard(clean.folder().ReadPlayer(kCaller)), clean.aboard_before) << "the command moved nothing";
    } else {
      ASSERT_NE(clean.folder().ReadPlayer(kOther).sector, 1) << "the ship did not move";
    }
  }
  for (int64_t n = 1; n <= writes; ++n) {
    SCOPED_TRACE("write " + std::to_string(n) + " of " + std::to_string(writes) + " fails");
    MovePlay play;
    const int status = play.Run(c, {.write_fail = n, .write_errno = EIO});
    const GameFolder& game = play.folder();
    EXPECT_EQ(status, 1);
    EXPECT_EQ(Count(play.sent(), kTrapLine), 1);
    const Amounts now = AmountsOf(game);
    EXPECT_TRUE(now == play.before || now == after)
        << "now: " << ::testing::PrintToString(now) << "\nbefore: " << ::testing::PrintToString(play.before)
        << "\nafter: " << ::testing::PrintToString(after);
    EXPECT_EQ(ListingFaults(game, false), std::vector<std::string>{});
    // Both players sign on again; then every live ship is listed once.
    std::set<int> hidden;
    for (int slot = 1; slot <= GameFolder::kPlayers; ++slot) {
      const PlayerRecord p = game.ReadPlayer(slot);
      if (Live(p) && Hidden(p)) hidden.insert(slot);
    }
    for (const char* caller : {"Test Caller", "Other Caller"}) {
      if (SlotOf(game, caller) == 0) continue;
      EXPECT_EQ(PlayCall(game, caller, {""}).status, 0) << caller;
    }
    EXPECT_EQ(ListingFaults(game, true, hidden), std::vector<std::string>{});
    const ToolRun check = CheckFolder(game);
    EXPECT_EQ(check.status, 0) << check.out;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Commands, FailingMoveTest,
    ::testing::Values(
        MoveCase{"emergency warp of the defender", game::AttackCommand, {"y", "30"},
                 [](MovePlay& t) {
                   AddOther(t.folder(), -2);
                   t.EditPlayer(kCaller, [](PlayerRecord& p) { p.fighters = 200; });
                 },
                 false},
        MoveCase{"mine launch", game::MinesCommand, {"l", "2", "20"},
                 [](MovePlay& t) {
                   t.EditPlayer(kCaller, [](PlayerRecord& p) { p.mines = 50; });
                 }},
        MoveCase{"stationing", game::StationFighters, {"20", "n", "pw"},
                 [](MovePlay& t) { t.EditPlayer(kCaller, [](PlayerRecord& p) { p.fighters = 100; }); }},
        MoveCase{"taking fighters aboard", game::StationFighters, {"n", "0"},
                 [](MovePlay& t) {
                   t.EditPlayer(kCaller, [](PlayerRecord& p) { p.fuel = 5000; });
                   t.StationGroup(1, kCaller, 30, "pw", game::kNormalFighters);
                 }},
        MoveCase{"port buy", game::PortCommand, {"5"},
                 [](MovePlay& t) {
                   t.EditPlayer(kCaller, [](PlayerRecord& p) {
                     p.fuel = 5000;
                     p.gold = 10000;
                     p.holds = 20;
                   });
                   t.EditSector(1, [](SectorRecord& r) {
                     r.port_class = 1;
                     r.port_goods(1) = 100;
                   });
                 }},
        MoveCase{"port sale", game::PortCommand, {"5", "0"},
                 [](MovePlay& t) {
                   t.EditPlayer(kCaller, [](PlayerRecord& p) {
                     p.fuel = 5000;
                     p.holds = 20;
                     p.cargo(2) = 5;
                   });
                   t.EditSector(1, [](SectorRecord& r) {
                     r.port_class = 1;
                     r.port_goods(1) = 0;
                     r.port_goods(2) = 100;
                   });
                 }},
        MoveCase{"planet goods", game::TakePlanetGoods, {"5", "", "", ""},
                 [](MovePlay& t) {
                   t.EditPlayer(kCaller, [](PlayerRecord& p) { p.holds = 20; });
                   t.EditSector(1, [](SectorRecord& r) {
                     r.planet_owner = kCaller;
                     r.planet_production(1) = 1;
                     r.planet_goods(1) = 10;
                   });
                 }},
        MoveCase{"stasis field placed", game::StasisCommand, {"y", "pw", "1000", "500"},
                 [](MovePlay& t) {
                   t.EditPlayer(kCaller, [](PlayerRecord& p) {
                     p.fuel = 100000;
                     p.gold = 5000;
                     p.equipment(store::stasis_gear) = 1;
                   });
                 }},
        MoveCase{"stasis field opened", game::StasisCommand, {"y"}, OwnFieldHere},
        MoveCase{"a fight", game::AttackCommand, {"y", "30"},
                 [](MovePlay& t) {
                   AddOther(t.folder(), 0);
                   t.EditPlayer(kCaller, [](PlayerRecord& p) { p.fighters = 200; });
                 }}),
    CaseName<MoveCase>);

// Another node's change in the moment between a command's two writes, the
// second failing: the undo keeps what that node did and loses nothing.
struct RaceCase {
  const char* what;
  MoveCase command;
  // Acts as the other node when the file shows the first write done; true
  // when it acted.
  std::function<bool(GameFolder&)> meanwhile;
  std::function<void(const GameFolder&, const MovePlay&)> check;  // after a play in which it acted
};

void PrintTo(const RaceCase& c, std::ostream* os) { *os << c.what; }

class FailingWriteRaceTest : public ::testing::TestWithParam<RaceCase> {};

TEST_P(FailingWriteRaceTest, TheUndoKeepsWhatAnotherNodeDidMeanwhile) {
  const RaceCase& c = GetParam();
  int64_t writes = 0;
  {
    MovePlay clean;
    clean.Run(c.command, {});
    writes = clean.writes;
  }
  int acted = 0;
  for (int64_t n = 1; n <= writes; ++n) {
    SCOPED_TRACE("write " + std::to_string(n) + " of " + std::to_string(writes) + " fails");
    MovePlay play;
    bool did = false;
    const int status = play.Run(c.command, {.write_fail = n, .write_errno = EIO, .meanwhile = [&] {
                                              did = c.meanwhile(play.folder());
                                            }});
    EXPECT_EQ(status, 1);
    if (!did) continue;
    ++acted;
    c.check(play.folder(), play);
  }
  EXPECT_GT(acted, 0) << "the other node never found the first write done";
}

INSTANTIATE_TEST_SUITE_P(
    Races, FailingWriteRaceTest,
    ::testing::Values(
        RaceCase{"the defender destroyed by a third ship",
                 {"a fight", game::AttackCommand, {"y", "30"},
                  [](MovePlay& t) {
                    AddOther(t.folder(), 0);
                    t.EditPlayer(kCaller, [](PlayerRecord& p) { p.fighters = 200; });
                  }},
                 [](GameFolder& game) {
                   PlayerRecord p = game.ReadPlayer(kOther);
                   if (p.fighters >= 60 || p.fighters < 0) return false;  // the fight's loss not on file yet
                   p.fighters = -3;  // destroyed by slot 3
                   game.WritePlayer(kOther, p);
                   return true;
                 },
                 [](const GameFolder& game, const MovePlay&) {
                   EXPECT_EQ(game.ReadPlayer(kOther).fighters, -3) << "the destroyed ship came back";
                 }},
        RaceCase{"another group stationed where the own group was taken aboard",
                 {"taking fighters aboard", game::StationFighters, {"n", "0"},
                  [](MovePlay& t) {
                    AddOther(t.folder(), 0);
                    t.EditPlayer(kCaller, [](PlayerRecord& p) { p.fuel = 5000; });
                    t.StationGroup(1, kCaller, 30, "pw", game::kNormalFighters);
                  }},
                 [](GameFolder& game) {
                   SectorRecord r = game.ReadSector(1);
                   if (r.fighter_owner != 0 || game.ReadPlayer(kCaller).fighters != 100) return false;
                   r.fighter_owner = kOther;
                   r.fighter_count = 10;
                   game.WriteSector(1, r);
                   return true;
                 },
                 [](const GameFolder& game, const MovePlay& play) {
                   const SectorRecord r = game.ReadSector(1);
                   EXPECT_EQ(r.fighter_owner, kOther);
                   EXPECT_EQ(r.fighter_count, 10);
                   EXPECT_EQ(game.ReadPlayer(kCaller).fighters, play.aboard_before.fighters + 30)
                       << "the group taken aboard is aboard on file";
                 }},
        RaceCase{"another field placed where the own field was opened",
                 {"stasis field opened", game::StasisCommand, {"y"},
                  [](MovePlay& t) {
                    AddOther(t.folder(), 0);
                    OwnFieldHere(t);
                  }},
                 [](GameFolder& game) {
                   SectorRecord r = game.ReadSector(1);
                   if (r.stasis_owner != 0) return false;
                   r.stasis_owner = kOther;
                   r.stasis_fuel = 7;
                   r.stasis_gold = 9;
                   r.stasis_password = store::FixedText("theirs", 12);
                   game.WriteSector(1, r);
                   return true;
                 },
                 [](const GameFolder& game, const MovePlay& play) {
                   const SectorRecord r = game.ReadSector(1);
                   EXPECT_EQ(r.stasis_owner, kOther);
                   EXPECT_EQ(r.stasis_gold, 9);
                   const PlayerRecord p = game.ReadPlayer(kCaller);
                   EXPECT_EQ(p.gold + p.fuel, play.aboard_before.gold + 100000 + 1000 + 500)
                       << "what the field held is aboard on file";
                 }}),
    CaseName<RaceCase>);

}  // namespace
}  // namespace kx::testing
