// The daily trigger of start-up with the real kxlib, on the test galaxy whose
// last maintenance day is 1 January 2025.
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <cmath>
#include <string>
#include <thread>
#include <vector>

#include "game/daily_trigger.h"
#include "game/kxlib_binding.h"
#include "store/numbers.h"
#include "store/random.h"
#include "store/record_file.h"
#include "store/records.h"
#include "store/shared_blocks.h"
#include "tests/game_folder.h"

namespace kx::game {
namespace {

using store::Access;
using store::RecordFile;
using testing::GameFolder;

const std::array<int16_t, 4> kPlanetBefore = {50, 40, 30, 20};  // sector 6, rates 10 8 6 4
const std::array<int16_t, 4> kPlanetOneDay = {60, 48, 36, 24};
constexpr const char* kRunning = "Running Maintenance... Please Stand By (this may take a while)..";
constexpr const char* kComplete = "Maintenance complete....";
constexpr const char* kIndicated = "sysop: 10  Sectors indicated";

// One node of the game: its own open files, as start-up leaves them.
struct Node {
  explicit Node(const store::Folder& folder)
      : info(RecordFile::Open("kx50info", 62, Access::kReadWrite, folder)),
        galmap(RecordFile::Open("galmap.fil", 108, Access::kReadWrite, folder)),
        players(RecordFile::Open("players.fil", 128, Access::kReadWrite, folder)),
        kxlib(KxlibBinding::LoadFrom(KXLIB_PATH)) {
    ResetSharedBlocks();
    GRIDS.galmap_fd = galmap.fd();
    GRIDS.players_fd = players.fd();
    DORPCH.sector_count = GameFolder::kSectors;
    DORPCH.max_players = GameFolder::kPlayers;
  }
  RecordFile info;
  RecordFile galmap;
  RecordFile players;
  KxlibBinding kxlib;
};

class DailyTrigger : public ::testing::Test {
 protected:
  DailyTrigger() : node_(game_.folder()) {}

  bool Trigger(int month, int day, int year, double time_of_day = 3600) {
    // The caller's lines and the sysop's ("sysop: ...") in the order they came.
    return RunDailyTrigger(
        node_.info, door::Date{month, day, year}, time_of_day, node_.kxlib,
        [this](std::string_view line) { lines_.emplace_back(line); },
        [this](std::string_view line) { lines_.push_back("sysop:" + std::string(line)); });
  }
  int16_t StoredDay() const {
    return RecordFile::Open("kx50info", 62, Access::kReadOnly, game_.folder())
        .Read<store::MaintenanceRecord>(2)
        .last_maintenance_day;
  }
  void StoreDay(int16_t day) {
    store::MaintenanceRecord m = GameFolder::Maintenance();
    m.last_maintenance_day = day;
    node_.info.Write(2, m);
  }
  std::array<int16_t, 4> Planet() const { return game_.ReadSector(6).planet_goods.items; }

  GameFolder game_;
  Node node_;
  std::vector<std::string> lines_;
};

TEST_F(DailyTrigger, FirstCallOfANewDayRunsTheMaintenanceAndStoresTheDay) {
  const double time_of_day = 45296.75;
  EXPECT_TRUE(Trigger(1, 2, 2025, time_of_day));
  EXPECT_EQ(lines_, (std::vector<std::string>{kRunning, kIndicated, kComplete}));
  EXPECT_EQ(DORPCH.today, 13507);
  EXPECT_EQ(DORPCH.days_passed, 1);
  EXPECT_EQ(Planet(), kPlanetOneDay);
  EXPECT_EQ(StoredDay(), 13507);
  EXPECT_FALSE(node_.info.is_open()) << "kx50info is closed after a run";
  // The run seeded the game's generator from the time of day (and drew nothing).
  Random expected(static_cast<uint64_t>(std::llround(time_of_day * 1000)));
  EXPECT_EQ(GAME.rnd.Next(), expected.Next());
}

TEST_F(DailyTrigger, TheDayIsOnFileBeforeTheClosingLineGoesOut) {
  int16_t stored_at_close = 0;
  RunDailyTrigger(
      node_.info, door::Date{1, 2, 2025}, 3600, node_.kxlib,
      [&](std::string_view line) {
        if (line == kComplete) stored_at_close = StoredDay();
      },
      [](std::string_view) {});
  EXPECT_EQ(stored_at_close, 13507) << "a hang-up during the closing line leaves the day stored";
}

TEST_F(DailyTrigger, DaysThatDoNotRunTheMaintenance) {
  struct Case {
    const char* name;
    int16_t stored;
    door::Date date;
  };
  const Case cases[] = {
      {"the same day", 13506, {1, 1, 2025}},
      {"the clock set back a day", 13506, {12, 31, 2024}},
      {"1 March after a run on 29 February", DayNumber(2, 29, 2028), {3, 1, 2028}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    StoreDay(c.stored);
    lines_.clear();
    EXPECT_FALSE(Trigger(c.date.month, c.date.day, c.date.year));
    EXPECT_TRUE(lines_.empty());
    EXPECT_EQ(StoredDay(), c.stored);
    EXPECT_EQ(Planet(), kPlanetBefore);
    EXPECT_TRUE(node_.info.is_open());
  }
}

TEST_F(DailyTrigger, ThirtyDaysLaterRunsOnceWithTenDays) {
  EXPECT_TRUE(Trigger(1, 31, 2025));
  EXPECT_EQ(DORPCH.days_passed, 10);
  EXPECT_EQ(StoredDay(), 13536);
  EXPECT_EQ(Planet(), (std::array<int16_t, 4>{70, 56, 42, 28}));  // every amount at 7 x rate
}

TEST_F(DailyTrigger, AFailedRunStoresNoDayAndReleasesTheLock) {
  DORPCH.sector_count = 12;  // galmap.fil holds 10 sectors
  EXPECT_THROW(Trigger(1, 2, 2025), RunError);
  EXPECT_EQ(lines_, (std::vector<std::string>{kRunning, "sysop: 12  Sectors indicated"}))
      << "the sysop still sees how far the run came";
  EXPECT_EQ(StoredDay(), GameFolder::kLastMaintenanceDay);
  const RecordFile other = RecordFile::Open("kx50info", 62, Access::kReadWrite, game_.folder());
  EXPECT_EQ(::flock(other.fd(), LOCK_EX | LOCK_NB), 0);
}

// One node started by the BBS: opens the folder, runs the trigger and exits
// with 10 when it ran the maintenance, 11 when it did not, 12 on an error.
// Announcing the run takes a while, as it does on a slow line, so a second
// node starting at the same moment reaches the compare before the first has
// stored the day.
[[noreturn]] void NodeProcess(const std::string& folder_path, int start_fd) {
  int code = 12;
  try {
    char go;
    if (::read(start_fd, &go, 1) == 1) {
      const store::Folder folder = store::Folder::Open(folder_path);
      Node node(folder);
      const bool ran = RunDailyTrigger(
          node.info, door::Date{1, 2, 2025}, 100, node.kxlib,
          [](std::string_view line) {
            if (line == kRunning) std::this_thread::sleep_for(std::chrono::milliseconds(300));
          },
          [](std::string_view) {});
      code = ran ? 10 : 11;
    }
  } catch (...) {
    code = 12;
  }
  ::_exit(code);
}

TEST_F(DailyTrigger, TwoNodesStartingTogetherRunTheMaintenanceOnce) {
  int start[2];
  ASSERT_EQ(::pipe(start), 0);
  pid_t nodes[2];
  for (pid_t& pid : nodes) {
    pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      ::close(start[1]);
      NodeProcess(game_.path(), start[0]);
    }
  }
  ::close(start[0]);
  ASSERT_EQ(::write(start[1], "GO", 2), 2);  // both start at once
  ::close(start[1]);
  std::vector<int> codes;
  for (pid_t pid : nodes) {
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status));
    codes.push_back(WEXITSTATUS(status));
  }
  std::sort(codes.begin(), codes.end());
  EXPECT_EQ(codes, (std::vector<int>{10, 11})) << "one node runs it, the other sees the stored day";
  EXPECT_EQ(Planet(), kPlanetOneDay) << "the goods grew once";
  EXPECT_EQ(StoredDay(), 13507);
}

}  // namespace
}  // namespace kx::game
