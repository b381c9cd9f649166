// The real kx50 on a failing disk: a preloaded shim fails one of its pwrite
// calls. A newcomer's call (sign-on, a move, quit) is run once to count its
// writes from the move on, then with each of them failing in turn: the program
// ends through the error trap with its error status and its kx50.ERR line,
// the folder passes kxsetup --check, and the caller's next call (sign-on and
// quit) finds the ship listed once, where its record says.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "store/game_files.h"
#include "store/records.h"
#include "tests/game_folder.h"
#include "tests/pty_call.h"
#include "tests/tool_run.h"

namespace kx::testing {
namespace {

const std::string kMainPrompt = "Option (H=help)? ";

const std::string kEnding = "Please stand by while the BBS is reloaded...";  // the last line of every call

// Waits for text; false as soon as the call has ended instead, or after ten
// seconds.
bool Reach(PtyNode& node, const std::string& text) {
  for (int i = 0; i < 100; ++i) {
    if (node.WaitFor(text, 0.1)) return true;
    if (node.received().find(kEnding) != std::string::npos) return false;
  }
  return false;
}

struct RealRun {
  int status = -1;
  long writes = -1;  // pwrite calls the shim saw
  std::string received;
};

// One call of the newcomer "New Caller": names a ship (unless it has one),
// moves to sector 2 (when move is set) and quits; with the shim, whose write fail_at (0: none) fails with err.
RealRun PlayNewcomer(const GameFolder& game, bool shim, long fail_at, int err, bool move = true) {
  TempFolder scratch{"failing_writes_pty"};
  std::optional<PtyNode> node;
  {
    const char* asan = std::getenv("ASAN_OPTIONS");
    // The sanitizers' runtime need not come first when the shim is preloaded.
    ScopedEnv asan_options("ASAN_OPTIONS", std::string(asan != nullptr ? asan : "") + ":verify_asan_link_order=0");
    ScopedEnv preload("LD_PRELOAD", shim ? WRITE_FAULT_SHIM : nullptr);
    ScopedEnv fail("KX_FAIL_WRITE", std::to_string(fail_at));
    ScopedEnv error("KX_FAIL_ERRNO", std::to_string(err));
    ScopedEnv count("KX_WRITE_COUNT", scratch.Sub("count"));
    // Counted from the move's claim of a place in sector 2: what comes
    // before (the maintenance, the vortex's draw) does not shift the count.
    ScopedEnv mark("KX_FAIL_MARK", std::string(store::kSectorFile) + "@" + std::to_string(store::SectorRecord::kLength));
    node.emplace(KX50_PATH, game.path(), "New Caller");
  }
  // The questions and their answers, as far as the call gets.
  std::vector<std::pair<std::string, std::string>> steps;
  if (!game.ReadPlayer(1).player_name.starts_with("New Caller")) {
    steps = {{"Enter a name for your ship", "Fresh Ship\r"}, {"y/n? ", "y\r"}};
  }
  steps.emplace_back("Hit <RETURN> to continue...", "\r");
  if (move) steps.insert(steps.end(), {{kMainPrompt, "m\r"}, {"Move to? ", "2\r"}});
  steps.insert(steps.end(), {{kMainPrompt, "q\r"}, {"(y/n)? ", "y\r"}});
  for (const auto& [question, answer] : steps) {
    if (!Reach(*node, question)) break;
    node->Type(answer);
  }
  Reach(*node, kEnding);
  RealRun run;
  run.status = node->WaitExit(10);
  run.received = node->received();
  run.writes = std::atol(ReadFile(scratch.Sub("count")).c_str());
  return run;
}

// The sectors listing slot, in order.
std::vector<int> ListedIn(const GameFolder& game, int slot) {
  std::vector<int> sectors;
  for (int s = 1; s <= GameFolder::kSectors; ++s) {
    for (int k = 1; k <= 12; ++k) {
      if (game.ReadSector(s).occupants(k) == slot) sectors.push_back(s);
    }
  }
  return sectors;
}

TEST(FailingWritesRealProgram, TheWritesOfAMoveAndAQuitFailingInTurnEndTheCallThroughTheTrap) {
  long writes = 0;
  {
    GameFolder game;
    const RealRun clean = PlayNewcomer(game, true, 0, 0);
    ASSERT_EQ(clean.status, 0) << clean.received;
    ASSERT_NE(clean.received.find("Thanks for playing Kestrava 5.0"), std::string::npos) << clean.received << ReadFile(game.File("kx50.ERR"));
    writes = clean.writes;
  }
  ASSERT_GT(writes, 4);
  std::printf("the move and the quit: %ld writes\n", writes);
  // The move and the quit: every write from the claim of the new place on.
  for (const int err : {EIO, ENOSPC}) {
    for (long n = 1; n <= writes; ++n) {
      SCOPED_TRACE("errno " + std::to_string(err) + ", write " + std::to_string(n) + " of " + std::to_string(writes));
      GameFolder game;
      const RealRun failed = PlayNewcomer(game, true, n, err);
      if (failed.writes < n) {
        // A call's last writes depend on the time it takes (a slow machine
        // may add one); a call that never came to write n ended cleanly.
        EXPECT_EQ(failed.status, 0) << failed.received;
        continue;
      }
      EXPECT_EQ(failed.status, 1) << failed.received;
      EXPECT_NE(failed.received.find("Please notify SYSOP: Program failure"), std::string::npos);
      const std::string code = std::to_string(err == EIO ? 75 : 61);
      const std::string log = ReadFile(game.File("kx50.ERR"));
      EXPECT_TRUE(log.starts_with("ERROR  " + code + "  AT LINE ")) << log;
      TempFolder scratch{"failing_writes_pty"};
      EXPECT_EQ(RunTool(scratch, std::string(KXSETUP_PATH) + " --check " + game.path()).status, 0);

      const RealRun again = PlayNewcomer(game, false, 0, 0, false);
      EXPECT_EQ(again.status, 0) << again.received;
      const store::PlayerRecord p = game.ReadPlayer(1);
      EXPECT_EQ(ListedIn(game, 1), std::vector<int>{p.sector}) << "listed once, where its record says";
      EXPECT_EQ(ReadFile(game.File("kx50.ERR")), log) << "the next call logs no error";
    }
  }
}

}  // namespace
}  // namespace kx::testing
