// kxconv against a game folder's kx50info: the screen, the choices, what is
// written back, the files it refuses; and the real program on a folder made
// by kxsetup.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "kxconv/configure.h"
#include "store/record_file.h"
#include "store/records.h"
#include "tests/game_folder.h"

namespace kx::kxconv {
namespace {

using store::Access;
using store::RecordFile;
using testing::GameFolder;
using Record = std::array<uint8_t, 62>;

// The screen without its prompt; the tests append "Format? " as often as they expect the question.
// The first line shows the stored type, so this text fits a folder whose record holds PCB14, which
// the fixture below writes and the kxsetup call further down asks for with --bbs-type PCB14.
const std::string kScreen =
    "BBS TYPE:  PCB14\n"
    "\n"
    "Selections:\n"
    "\n"
    "1-  PCB12  -  PCBoard 12.0+ (but less than 14.0)\n"
    "2-  PCB14  -  PCBoard 14.0+\n"
    "3-  GT     -  GT Powercomm\n"
    "4-  DORIN  -  DORINFO1.DEF format\n"
    "5-  KXDEF  -  Kestrava default format\n"
    "    (you will need to write a utility to convert to this)\n"
    "\n";

class Kxconv : public ::testing::Test {
 protected:
  // The values wrap at 256: at i = 7, 1 + 259 = 260 is stored as 4. As 37 is odd, no value comes
  // twice among the 57. A line feed falls at i = 21 (778 - 768 = 10) and a carriage return at i =
  // 28 (1037 - 1024 = 13), so handling the record as lines of text would show up in
  // FirstBytesKept.
  Kxconv() {
    // Bytes 1-57 hold every kind of byte; the type is PCB14.
    for (std::size_t i = 0; i < 57; ++i) stored_[i] = static_cast<uint8_t>(0x01 + 37 * i);
    const std::string type = "PCB14";
    // The type fills indexes 57 to 61, the last five of the 62 bytes. std::copy checks no bounds,
    // so a longer text would run past the array, and a shorter one would leave uninitialised bytes
    // at its end.
    std::copy(type.begin(), type.end(), stored_.begin() + 57);
    Info().Write(1, stored_);
  }
  // Opens the file anew for each call, so a check reads what is in the folder and not the state of
  // the object that wrote it.
  RecordFile Info() const { return RecordFile::Open("kx50info", 62, Access::kReadWrite, game_.folder()); }
  Record Stored() const {
    Record r;
    Info().Read(1, r);
    return r;
  }
  // Runs kxconv with the answer lines; returns the exit status.
  int Run(const std::string& answers) {
    std::istringstream in(answers);
    // Emptied first because a test may call Run in a loop; the streams then hold the text of the
    // latest run alone.
    out_.str("");
    err_.str("");
    return RunConfigure(in, out_, err_, game_.folder());
  }
  // Not trimmed: a short type comes back with its padding, as in "GT   ", so the tests also check
  // the blanks.
  std::string Type() const {
    const Record r = Stored();
    return std::string(r.begin() + 57, r.end());
  }
  bool FirstBytesKept() const {
    const Record r = Stored();
    return std::equal(r.begin(), r.begin() + 57, stored_.begin());
  }

  GameFolder game_;
  Record stored_;
  std::ostringstream out_;
  std::ostringstream err_;
};

TEST_F(Kxconv, ScreenCharacterForCharacter) {
  EXPECT_EQ(Run("3\n"), 0);
  EXPECT_EQ(out_.str(), kScreen + "Format? ");
  EXPECT_EQ(err_.str(), "");
}

// The answer counts by its value, not its spelling: "1.0" chooses 1 and "+5" chooses 5, and blanks
// or a carriage return around the digit do no harm. 2.5 is not rounded to a choice, and 1e1 must
// not be cut to its leading 1, which would store PCB12.
TEST_F(Kxconv, EachAnswerAndWhatItStores) {
  struct Case {
    const char* answer;
    const char* type;
  };
  const Case cases[] = {
      {"1", "PCB12"}, {"2", "PCB14"}, {"3", "GT   "}, {"4", "DORIN"}, {"5", "KXDEF"},
      {" 4 ", "DORIN"}, {"1.0", "PCB12"}, {"+5", "KXDEF"}, {"3\r", "GT   "},
      // Any other number writes the record back as it was.
      {"6", "KXDEF"}, {"0", "KXDEF"}, {"2.5", "KXDEF"}, {"-1", "KXDEF"}, {"1e1", "KXDEF"}, {"32768", "KXDEF"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.answer);
    // Each case starts from KXDEF, so an unchanged type shows as KXDEF.
    Record r = stored_;
    const std::string kxdef = "KXDEF";
    std::copy(kxdef.begin(), kxdef.end(), r.begin() + 57);
    Info().Write(1, r);
    EXPECT_EQ(Run(std::string(c.answer) + "\n"), 0);
    EXPECT_EQ(Type(), c.type);
    EXPECT_TRUE(FirstBytesKept());
  }
}

TEST_F(Kxconv, AnAnswerThatIsNoNumberAsksAgain) {
  // Four lines are turned down, the empty one among them, and the fifth is taken, which makes five
  // prompts. The screen itself is shown once.
  EXPECT_EQ(Run("abc\n\n2x\n. \n4\n"), 0);
  EXPECT_EQ(out_.str(), kScreen + "Format? Format? Format? Format? Format? ");
  EXPECT_EQ(Type(), "DORIN");
}

TEST_F(Kxconv, InputEndingBeforeANumberChangesNothing) {
  // Taken after the constructor has written the record. Comparing the bytes alone would miss a
  // rewrite with the same content; the time shows that as well.
  const auto before = std::filesystem::last_write_time(game_.File("kx50info"));
  EXPECT_EQ(Run("abc\n"), 1);
  EXPECT_NE(err_.str().find("left as it was"), std::string::npos) << err_.str();
  EXPECT_EQ(Stored(), stored_);
  EXPECT_EQ(std::filesystem::last_write_time(game_.File("kx50info")), before);
}

TEST_F(Kxconv, OnlyRecordOneIsTouched) {
  const auto maintenance = Info().Read<store::MaintenanceRecord>(2);
  EXPECT_EQ(Run("1\n"), 0);
  EXPECT_EQ(Info().Read<store::MaintenanceRecord>(2), maintenance);
  // Two records of 62 bytes: the file has neither grown nor been cut.
  EXPECT_EQ(Info().ByteSize(), 124);
}

TEST(KxconvRefusal, MissingOrEmptyConfigurationFile) {
  const testing::TempFolder temp("kxconv");
  const std::string& dir = temp.path();
  const store::Folder folder = store::Folder::Open(dir);
  std::istringstream in("1\n");
  std::ostringstream out;
  std::ostringstream err;
  EXPECT_EQ(RunConfigure(in, out, err, folder), 1);
  EXPECT_EQ(err.str(), "kxconv: kx50info not found; start kxconv in the game's folder\n");
  EXPECT_FALSE(std::filesystem::exists(dir + "/kx50info")) << "nothing is created";

  // A kx50info shorter than one record.
  for (const std::string& content : {std::string(), std::string(61, 'x')}) {
    { std::ofstream(dir + "/kx50info", std::ios::binary) << content; }
    // str() replaces the text but keeps the stream's state flags, so an end of file met in the run
    // before would make the new answer unreadable without clear().
    in.clear();
    in.str("1\n");
    err.str("");
    EXPECT_EQ(RunConfigure(in, out, err, folder), 1);
    EXPECT_EQ(err.str(), "kxconv: kx50info holds no configuration record; make the game folder with kxsetup first\n");
    EXPECT_EQ(std::filesystem::file_size(dir + "/kx50info"), content.size());
  }
}

// The real programs: kxsetup makes a folder, kxconv is started in it.
struct Result {
  // The exit status, or -1 when the command could not be started or did not exit normally.
  int status;
  std::string out;
};

Result Shell(const std::string& command) {
  Result r{-1, ""};
  FILE* pipe = ::popen(command.c_str(), "r");
  if (pipe == nullptr) return r;
  char buffer[4096];
  std::size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) r.out.append(buffer, n);
  const int status = ::pclose(pipe);
  r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return r;
}

TEST(KxconvProgram, WorksOnAFolderMadeByKxsetup) {
  const testing::TempFolder temp("kxconv");
  const std::string& base = temp.path();
  const std::string dir = base + "/game";
  ASSERT_EQ(Shell(std::string("'") + KXSETUP_PATH + "' --sectors 20 --players 4 --bbs-type PCB14 '" + dir + "' >/dev/null 2>&1").status, 0);
  // The doubled backslash leaves \n for the shell's printf to turn into a line feed. A pipeline
  // returns the status of its last command, so run.status is kxconv's.
  const Result run = Shell("cd '" + dir + "' && printf '4\\n' | '" + KXCONV_PATH + "' 2>&1");
  EXPECT_EQ(run.status, 0) << run.out;
  EXPECT_EQ(run.out, kScreen + "Format? ");
  const store::Folder folder = store::Folder::Open(dir);
  const store::ConfigRecord config =
      RecordFile::Open("kx50info", 62, Access::kReadOnly, folder).Read<store::ConfigRecord>(1);
  EXPECT_EQ(config.bbs_type, "DORIN");
  EXPECT_EQ(config.sector_count, 20);
  EXPECT_EQ(config.max_players, 4);

  // Started outside a game folder: a message and a failing status, no file made.
  const Result lost = Shell("cd '" + base + "' && '" + KXCONV_PATH + "' </dev/null 2>&1");
  EXPECT_NE(lost.status, 0);
  EXPECT_EQ(lost.out, "kxconv: kx50info not found; start kxconv in the game's folder\n");
  EXPECT_FALSE(std::filesystem::exists(base + "/kx50info"));
}

}  // namespace
}  // namespace kx::kxconv
