// cmake --install into a prefix in a temporary folder: every program, the
// library beside the installed kx50 and the sysop's guide in place, and the
// installed programs making a galaxy, converting a drop file, playing a call
// from the game folder and listing the scores.
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "store/record_file.h"
#include "store/records.h"
#include "tests/game_folder.h"
#include "tests/pty_call.h"
#include "tests/tool_run.h"

namespace kx::testing {
namespace {

// The install runs once for the whole suite and the tests share its tree, so a test that alters
// the tree must put it back before it ends.
class Installed : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // On the heap because the folder must outlive this function, until TearDownTestSuite deletes
    // it; scratch is needed only while the install command runs.
    prefix_ = new TempFolder("kxinstall");
    TempFolder scratch("kxinstall-run");
    const ToolRun run = RunTool(scratch, std::string(CMAKE_COMMAND) + " --install " + BUILD_DIR + " --prefix " +
                                             prefix_->path());
    // The result is kept rather than asserted here, so that SetUp can fail each test with the
    // install's own output.
    install_status_ = run.status;
    install_log_ = run.out + run.err;
  }
  static void TearDownTestSuite() {
    delete prefix_;
    prefix_ = nullptr;
  }
  void SetUp() override { ASSERT_EQ(install_status_, 0) << install_log_; }

  static std::string Bin(const std::string& program) { return prefix_->Sub(std::string(BIN_DIR) + "/" + program); }
  static std::string GameDir() { return prefix_->Sub(GAME_DIR); }

  static TempFolder* prefix_;
  static int install_status_;
  static std::string install_log_;
};

TempFolder* Installed::prefix_ = nullptr;
// Starts as a failure: SetUp lets a test run only after an install has stored 0.
int Installed::install_status_ = -1;
std::string Installed::install_log_;

// stat and access both follow symbolic links, so a link in the bin folder passes when it leads to
// an executable regular file, while a dangling link or a directory fails.
bool IsExecutableFile(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(path.c_str(), X_OK) == 0;
}

TEST_F(Installed, PutsEveryProgramTheLibraryBesideKx50AndTheGuideInPlace) {
  for (const char* program : {"kx50", "kxconv", "kxsetup", "kxdrop", "kxscores"}) {
    EXPECT_TRUE(IsExecutableFile(Bin(program))) << Bin(program);
  }
  // kx50 looks for kxlib.so in the folder of the program itself, which the
  // command in bin leads to.
  char resolved[PATH_MAX];
  // An assertion, since resolved holds no usable path when realpath fails.
  ASSERT_NE(::realpath(Bin("kx50").c_str(), resolved), nullptr);
  const std::filesystem::path program(resolved);
  // Both sides are free of symbolic links, so the comparison holds even if the temporary folder is
  // itself reached through one.
  EXPECT_EQ(program.parent_path(), std::filesystem::canonical(GameDir()));
  EXPECT_TRUE(std::filesystem::is_regular_file(program.parent_path() / "kxlib.so"));
  const std::string guide = ReadWholeFile(prefix_->Sub("share/doc/kestrava/README.md"));
  EXPECT_NE(guide.find("## For the sysop"), std::string::npos);
}

TEST_F(Installed, TheInstalledProgramsMakeAGalaxyAndPlayACallFromTheGameFolder) {
  TempFolder scratch("kxinstall-call");
  TempFolder work("kxinstall-game");
  const std::string game = work.Sub("galaxy");
  const ToolRun setup = RunTool(scratch, Bin("kxsetup") + " --sectors 40 --players 5 --seed 7 " + game);
  ASSERT_EQ(setup.status, 0) << setup.out << setup.err;
  // The unnamed stream is closed at the end of this statement, so the drop file is complete before
  // kxdrop reads it. Binary mode keeps the CR LF line ends as written.
  std::ofstream(work.Sub("DOOR32.SYS"), std::ios::binary)
      << "2\r\n5\r\n38400\r\nSome BBS\r\n1\r\nPat Ryan\r\nPatR\r\n20\r\n30\r\n1\r\n1\r\n";
  // The file was written as DOOR32.SYS but is asked for in small letters, so on a case-sensitive
  // file system this passes only if kxdrop matches the name regardless of case.
  const ToolRun drop = RunTool(scratch, "cd " + game + " && " + Bin("kxdrop") + " " + work.Sub("door32.sys"));
  ASSERT_EQ(drop.status, 0) << drop.err;

  PtyLine line;
  ASSERT_GE(line.master(), 0);
  pid_t pid = SpawnOnLine(Bin("kx50"), game, line.slave());
  ASSERT_GE(pid, 0);
  ASSERT_TRUE(line.WaitFor("Enter a name for your ship (24 chars max): ", 20)) << line.received();
  line.Type("Night Heron\r");
  ASSERT_TRUE(line.WaitFor("y/n? ", 10)) << line.received();
  line.Type("y\r");
  ASSERT_TRUE(line.WaitFor("Hit <RETURN> to continue...", 10)) << line.received();
  line.Type("\r");
  ASSERT_TRUE(line.WaitFor("Option (H=help)? ", 10)) << line.received();
  line.Type("q\r");
  ASSERT_TRUE(line.WaitFor("Are you sure you want to quit (y/n)? ", 10)) << line.received();
  line.Type("y\r");
  EXPECT_TRUE(line.WaitFor("Thanks for playing Kestrava 5.0", 10)) << line.received();
  EXPECT_EQ(WaitExit(pid, 10), 0);
  KillAndReap(pid);
  EXPECT_EQ(ReadWholeFile(game + "/kx50.ERR"), "");

  const ToolRun scores = RunTool(scratch, Bin("kxscores") + " " + game);
  ASSERT_EQ(scores.status, 0) << scores.err;
  // The ship's name fills a column of 24 and a blank follows: 11 characters and 14 blanks put the
  // player's name at offset 25.
  EXPECT_NE(scores.out.find("Night Heron              PatR"), std::string::npos) << scores.out;
}

TEST_F(Installed, Kx50WithoutItsLibraryNamesTheInstalledFolder) {
  const std::string library = GameDir() + "/kxlib.so";
  const std::string aside = prefix_->Sub("kxlib.so.aside");
  ASSERT_EQ(std::rename(library.c_str(), aside.c_str()), 0);
  TempFolder scratch("kxinstall-nolib");
  const ToolRun run = RunTool(scratch, Bin("kx50") + " COM1");
  // The library goes back before the skip and the checks below, so that however this test ends,
  // the others find the tree whole.
  ASSERT_EQ(std::rename(aside.c_str(), library.c_str()), 0);
  // With a library in this folder as well, the run above need not have failed, so its result
  // proves nothing about the installed folder.
  if (::access(KX_LIBRARY_INSTALL_DIR "/kxlib.so", F_OK) == 0) {
    GTEST_SKIP() << "a kxlib.so is installed in " << KX_LIBRARY_INSTALL_DIR;
  }
  EXPECT_EQ(run.status, 2);
  // The message is expected to hold the folder's resolved path, which can differ from the prefix
  // as it was given to the install.
  const std::string canonical = std::filesystem::canonical(GameDir()).string();
  EXPECT_NE(run.err.find(canonical + "/kxlib.so"), std::string::npos)
      << "the library is looked for beside the installed program: " << run.err;
}

}  // namespace
}  // namespace kx::testing
