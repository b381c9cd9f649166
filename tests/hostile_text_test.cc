// Control bytes that reach the sysop's terminal by way of standard error: the
// error trap's lines kx50 writes there are escaped, so an ESC or BEL in a
// value the game reports can never act on the terminal.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "tests/game_folder.h"
#include "tests/pty_call.h"

namespace kx::testing {
namespace {

TEST(HostileTextTest, AnErrorLineOnStandardErrorShowsControlBytesEscaped) {
  GameFolder game;
  std::ofstream(game.File("kx.def")) << "Pty Caller\n9600\n3600\n";
  // A value that would retitle the terminal and ring its bell if sent raw.
  const ScopedEnv charset("KX50_CHARSET", "x\x1b]2;owned\x07\r\x9b" "2J");
  PtyLine line;
  ASSERT_GE(line.master(), 0);
  const std::string errors = game.File("errors.txt");
  pid_t pid = SpawnOnStdio(KX50_PATH, game.path(), line.slave(), "COM1", errors);
  ASSERT_GE(pid, 0);
  EXPECT_EQ(WaitExit(pid, 10), 1);
  KillAndReap(pid);
  const std::string said = ReadFile(errors);
  EXPECT_NE(said.find("kx50: KX50_CHARSET=x\\x1B]2;owned\\x07\\x0D\\x9B2J: neither cp437 nor utf-8\n"),
            std::string::npos)
      << said;
  for (const char raw : {'\x1b', '\x07', '\r', '\x9b'}) EXPECT_EQ(said.find(raw), std::string::npos) << said;
}

}  // namespace
}  // namespace kx::testing
