// kx50's binding of kxlib with real library files: the library of this build,
// one stamped with another build's identity, one without PATHFIND, and files
// that are no kxlib at all.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>

#include "game/kxlib_binding.h"
#include "store/record_file.h"
#include "store/records.h"
#include "store/shared_blocks.h"
#include "tests/game_folder.h"

namespace kx::game {
namespace {

using store::Access;
using store::RecordFile;
using testing::GameFolder;

// The refusal's line, or "" when the library was bound.
std::string Refusal(const std::string& path) {
  try {
    KxlibBinding::LoadFrom(path);
  } catch (const LibraryRefused& e) {
    return e.what();
  }
  return "";
}

bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

TEST(KxlibRefusal, EachFaultIsOneLineNamingTheLibrary) {
  testing::TempFolder dir("kxbind");
  const std::string missing = dir.path() + "/kxlib.so";
  const std::string text_file = dir.path() + "/text.so";
  std::ofstream(text_file) << "not a library\n";
  Dl_info libc{};
  ASSERT_NE(::dladdr(reinterpret_cast<void*>(&::fclose), &libc), 0);

  struct Case {
    std::string path;
    std::string says;
  };
  const Case cases[] = {
      {missing, "the file does not exist"},
      {KXLIB_FOREIGN_PATH, "it belongs to another build"},
      {KXLIB_NO_PATHFIND_PATH, "it has no PATHFIND"},
      {text_file, "it cannot be loaded"},
      {libc.dli_fname, "it carries no build identity"},
      {dir.path(), "not a regular file"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    const std::string why = Refusal(c.path);
    EXPECT_EQ(why.rfind("cannot use the library " + c.path + ": " + c.says, 0), 0u) << why;
    EXPECT_FALSE(Contains(why, "\n")) << why;
  }
}

TEST(KxlibRefusal, OnlyAbsolutePathsAreLoaded) {
  for (const std::string path : {"kxlib.so", "./kxlib.so", "obj/tests/kxlib_foreign.so", ""}) {
    EXPECT_TRUE(Contains(Refusal(path), "not an absolute path")) << path;
  }
}

TEST(KxlibRefusal, TheCurrentDirectoryIsNeverSearched) {
  // A kxlib.so of this very build in the current directory, as a game folder
  // could hold one: Load() must not take it.
  testing::TempFolder dir("kxbind");
  const std::string planted = dir.path() + "/kxlib.so";
  std::filesystem::copy_file(KXLIB_PATH, planted);
  const std::filesystem::path back = std::filesystem::current_path();
  std::filesystem::current_path(dir.path());
  const std::vector<std::string> paths = KxlibBinding::SearchPaths();
  std::string refusal;
  std::string bound;
  try {
    bound = KxlibBinding::Load().path();
  } catch (const LibraryRefused& e) {
    refusal = e.what();
  }
  std::filesystem::current_path(back);

  ASSERT_EQ(paths.size(), 2u);
  const std::string exe = std::filesystem::read_symlink("/proc/self/exe").string();
  EXPECT_EQ(paths[0], exe.substr(0, exe.rfind('/')) + "/kxlib.so");
  for (const std::string& p : paths) {
    EXPECT_EQ(p.front(), '/') << p;
    EXPECT_NE(p, planted);
  }
  // Beside this test program there is no kxlib.so. Unless one is installed
  // the refusal names both places looked at; an installed one is the only
  // other library Load() may take (or refuse, when it is of another build).
  if (!std::filesystem::exists(paths[1])) {
    EXPECT_EQ(refusal, "cannot use the library kxlib.so: not found (neither " + paths[0] + " nor " +
                           paths[1] + " exists)");
  } else if (bound.empty()) {
    EXPECT_EQ(refusal.rfind("cannot use the library " + paths[1] + ": ", 0), 0u) << refusal;
  } else {
    EXPECT_EQ(bound, paths[1]);
  }
}

// The names kxlib.so defines for others to see: its three exports and
// nothing of the record store or the blocks.
std::set<std::string> DynamicNames(const std::string& library, const char* which) {
  std::set<std::string> names;
  FILE* nm = ::popen(("nm -D " + std::string(which) + " '" + library + "' 2>/dev/null").c_str(), "r");
  if (nm == nullptr) return names;
  char line[1024];
  while (std::fgets(line, sizeof line, nm) != nullptr) {
    std::string text(line);
    while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
    names.insert(text.substr(text.rfind(' ') + 1));
  }
  ::pclose(nm);
  return names;
}

TEST(KxlibLibrary, ExportsItsThreeNamesAndTakesTheBlocksFromTheProgram) {
  const std::set<std::string> defined = DynamicNames(KXLIB_PATH, "--defined-only");
  if (defined.empty()) GTEST_SKIP() << "nm is not available";
  for (const char* name : {"KXMAINT", "PATHFIND", "KXLIB_IDENTITY"}) EXPECT_EQ(defined.count(name), 1u) << name;
  for (const std::string& name : defined) {
    EXPECT_NE(name.rfind("_ZN2kx", 0), 0u) << "exports " << name;
    for (const char* block : {"COLORS", "DOORSTUF", "STRINGS", "GRIDS", "GAME", "DORPCH"}) {
      EXPECT_NE(name, block) << "defines its own " << block;
    }
  }
  const std::set<std::string> undefined = DynamicNames(KXLIB_PATH, "--undefined-only");
  for (const char* block : {"STRINGS", "GRIDS", "GAME", "DORPCH"}) EXPECT_EQ(undefined.count(block), 1u) << block;
}

// The library of this build, bound and run on the test galaxy.
class KxlibBound : public ::testing::Test {
 protected:
  KxlibBound()
      : galmap_(RecordFile::Open("galmap.fil", 108, Access::kReadWrite, game_.folder())),
        players_(RecordFile::Open("players.fil", 128, Access::kReadWrite, game_.folder())),
        kxlib_(KxlibBinding::LoadFrom(KXLIB_PATH)) {
    ResetSharedBlocks();
    GRIDS.galmap_fd = galmap_.fd();
    GRIDS.players_fd = players_.fd();
    DORPCH.sector_count = GameFolder::kSectors;
    DORPCH.max_players = GameFolder::kPlayers;
    DORPCH.today = 13507;
    DORPCH.days_passed = 1;
    for (int s = 1; s <= GameFolder::kSectors; ++s) GAME.connections(s) = GameFolder::Connections(s).connections;
  }

  GameFolder game_;
  RecordFile galmap_;
  RecordFile players_;
  KxlibBinding kxlib_;
};

TEST_F(KxlibBound, MaintenanceRunsThroughTheLibraryOnTheProgramsBlocks) {
  EXPECT_EQ(kxlib_.path(), KXLIB_PATH);
  kxlib_.RunMaintenance();
  EXPECT_EQ(game_.ReadSector(6).planet_goods.items, (std::array<int16_t, 4>{60, 48, 36, 24}));
  EXPECT_EQ(STRINGS.console_line.view(), " 10  Sectors indicated");
}

TEST_F(KxlibBound, PathFinderRunsThroughTheLibrary) {
  DORPCH.sector = 1;
  DORPCH.target_sector = 9;
  kxlib_.FindPath();
  EXPECT_EQ(STRINGS.out_text.view(), "Path found:  1- 2- 5- 9");
  EXPECT_EQ(GAME.path.items, (std::array<int16_t, 8>{2, 5, 9, 0, 0, 0, 0, 0}));
}

TEST_F(KxlibBound, ARunTimeErrorInTheLibraryIsRaisedAgainInTheProgram) {
  GRIDS.galmap_fd = -1;
  try {
    kxlib_.RunMaintenance();
    FAIL() << "no error";
  } catch (const RunError& e) {
    EXPECT_EQ(e.code(), kFileAccess);
    EXPECT_TRUE(Contains(e.what(), "galmap.fil: file is not open (kxlib, line ")) << e.what();
  }
  EXPECT_EQ(DORPCH.library_error, 0);
  // The next call starts clean.
  GRIDS.galmap_fd = galmap_.fd();
  EXPECT_NO_THROW(kxlib_.RunMaintenance());
}

TEST_F(KxlibBound, MovedBindingKeepsTheLibrary) {
  KxlibBinding moved = std::move(kxlib_);
  DORPCH.sector = 1;
  DORPCH.target_sector = 10;
  moved.FindPath();
  EXPECT_EQ(STRINGS.out_text.view(), "Path found:  1- 3- 6- 10");
  EXPECT_THROW(kxlib_.FindPath(), RunError);
}

}  // namespace
}  // namespace kx::game
