// kxdrop: DOOR32.SYS and DOOR.SYS as BBS programs write them, turned into
// kx.def; every unusable input refused with nothing written.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "door/drop_files.h"
#include "kxdrop/convert.h"
#include "store/run_error.h"
#include "tests/game_folder.h"
#include "tests/tool_run.h"

namespace kx::testing {
namespace {

// Lines joined with eol after each.
std::string Join(const std::vector<std::string>& lines, const std::string& eol) {
  // The last line gets its eol too, so a joined text ends the way a finished file does.
  std::string text;
  for (const std::string& line : lines) text += line + eol;
  return text;
}

// A DOOR32.SYS: comm type, handle, speed, BBS, record, real name, alias,
// security, time left, emulation, node.
std::string Door32(const std::string& comm, const std::string& handle, const std::string& speed,
                   const std::string& real, const std::string& alias, const std::string& minutes,
                   const std::string& eol = "\r\n", std::size_t lines = 11) {
  std::vector<std::string> all = {comm, handle, speed, "Some BBS 1.0", "7", real, alias, "20", minutes, "1", "1"};
  // Cuts the file from its end: 9 lines still include the minutes, 8 lines stop just before them.
  all.resize(lines);
  return Join(all, eol);
}

// A DOOR.SYS of count lines (52 the full form), with the given lines set and
// the rest as a BBS fills them (the alias, line 36, empty).
std::string DoorSys(const std::map<int, std::string>& set, int count = 52, const std::string& eol = "\r\n") {
  std::vector<std::string> lines;
  for (int n = 1; n <= count; ++n) {
    const auto it = set.find(n);
    lines.push_back(it != set.end() ? it->second : n == 3 ? "8" : n == 4 ? "1" : n == 6 ? "Y" : n == 36 ? "" : "0");
  }
  return Join(lines, eol);
}

// One drop file and the exact kx.def expected from it: the name, then the speed or the word Local,
// then the seconds left, each on its own line.
struct Accepted {
  const char* what;
  std::string text;
  bool real_name;
  std::string kx_def;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// Accepted. Without it a failing case would be shown as a dump of the struct's bytes.
void PrintTo(const Accepted& c, std::ostream* os) { *os << c.what; }

class KxdropReads : public ::testing::TestWithParam<Accepted> {};

// Checks the text against the table and then hands the same text to door::ParseKxdef, so a change
// of format that suits the converter and the table but not the reader still fails.
TEST_P(KxdropReads, WritesWhatTheGameReadsBack) {
  const Accepted& c = GetParam();
  const drop::Caller caller = drop::ReadDropText(c.text, drop::Options{c.real_name});
  EXPECT_EQ(drop::KxDefText(caller), c.kx_def);
  // The game's own reader sees the same caller: name, local or not, time.
  const door::DropFile seen = door::ParseKxdef(drop::KxDefText(caller));
  EXPECT_EQ(seen.caller_name, caller.name);
  EXPECT_EQ(seen.local, caller.local);
  // The reader keeps the time as a float. The largest value in the table, 86280, is a whole number
  // that a float holds exactly, so comparing for equality is sound here.
  EXPECT_EQ(seen.time_allowed, static_cast<float>(caller.seconds_left));
}

const Accepted kAccepted[] = {
    {"door32 telnet, CR LF, alias", Door32("2", "5", "38400", "John Smith", "Jsmith", "45"), false,
     "Jsmith\n38400\n2580\n"},
    {"door32 --real-name", Door32("2", "5", "38400", "John Smith", "Jsmith", "45"), true,
     "John Smith\n38400\n2580\n"},
    {"door32 local, LF", Door32("0", "0", "0", "Sysop Sam", "Sam", "60", "\n"), false, "Sam\nLocal\n3480\n"},
    {"door32 alias missing", Door32("2", "9", "115200", "Mary Jones", "", "30"), false,
     "Mary Jones\n115200\n1680\n"},
    {"door32 alias of blanks", Door32("1", "1", "2400", "Mary Jones", "   ", "30"), false,
     "Mary Jones\n2400\n1680\n"},
    {"door32 seconds on the minutes line", Door32("2", "5", "38400", "A B", "Ab", "5400"), false,
     "Ab\n38400\n5280\n"},
    {"door32 a full day of minutes is minutes", Door32("2", "5", "38400", "A B", "Ab", "1440"), false,
     "Ab\n38400\n86280\n"},
    {"door32 comm type 0 with a socket", Door32("0", "7", "57600", "A B", "Ab", "10"), false, "Ab\n57600\n480\n"},
    {"door32 socket handle -1, no speed", Door32("2", "-1", "0", "A B", "Ab", "10"), false, "Ab\n9600\n480\n"},
    {"door32 comm type 0, handle -1", Door32("0", "-1", "0", "A B", "Ab", "10", "\n"), false, "Ab\nLocal\n480\n"},
    {"door32 of nine lines", Door32("2", "4", "9600", "A B", "Ab", "10", "\n", 9), false, "Ab\n9600\n480\n"},
    {"door32 under the margin", Door32("2", "4", "9600", "A B", "Ab", "1"), false, "Ab\n9600\n0\n"},
    {"door32 ends with Ctrl-Z", Door32("2", "4", "9600", "A B", "Ab", "10") + "\x1a", false, "Ab\n9600\n480\n"},
    {"door.sys 52 lines, CR LF, alias", DoorSys({{1, "COM1:"}, {2, "19200"}, {10, "John Smith"}, {18, "3000"},
                                                 {19, "50"}, {36, "Jsmith"}}),
     false, "Jsmith\n19200\n2880\n"},
    {"door.sys --real-name", DoorSys({{1, "COM1:"}, {2, "19200"}, {10, "John Smith"}, {18, "3000"}, {36, "Jsmith"}}),
     true, "John Smith\n19200\n2880\n"},
    {"door.sys local COM0:, LF", DoorSys({{1, "COM0:"}, {2, "0"}, {10, "Sysop Sam"}, {18, "600"}, {36, "Sam"}}, 52, "\n"),
     false, "Sam\nLocal\n480\n"},
    {"door.sys COM0 without colon", DoorSys({{1, "COM0"}, {10, "Sysop Sam"}, {18, "600"}}), false,
     "Sysop Sam\nLocal\n480\n"},
    {"door.sys com2 without colon", DoorSys({{1, "com2"}, {2, "2400"}, {10, "A B"}, {18, "600"}}), false,
     "A B\n2400\n480\n"},
    {"door.sys short form, no alias", DoorSys({{1, "COM1:"}, {2, "14400"}, {10, "Old Timer"}, {18, "900"}}, 20), false,
     "Old Timer\n14400\n780\n"},
    {"door.sys empty alias line", DoorSys({{1, "COM1:"}, {2, "14400"}, {10, "Old Timer"}, {18, "900"}, {36, ""}}), false,
     "Old Timer\n14400\n780\n"},
    {"door.sys minutes when no seconds", DoorSys({{1, "COM1:"}, {2, "9600"}, {10, "A B"}, {18, ""}, {19, "20"}}, 19),
     false, "A B\n9600\n1080\n"},
};

INSTANTIATE_TEST_SUITE_P(Shapes, KxdropReads, ::testing::ValuesIn(kAccepted),
                         [](const ::testing::TestParamInfo<Accepted>& info) {
                           // GoogleTest takes only letters, digits and underscores in these names
                           // and wants them unique, so "door32 --real-name" becomes
                           // "door32___real_name". Two descriptions that differ only in
                           // punctuation would collide.
                           std::string name;
                           for (const char* p = info.param.what; *p; ++p) {
                             // The cast matters because isalnum is undefined for negative char
                             // values.
                             name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
                           }
                           return name;
                         });

struct Refused {
  const char* what;
  std::string text;
  std::string told;  // a part of the line the sysop reads
};

TEST(KxdropRefuses, EachUnusableInputWithOneLine) {
  const Refused cases[] = {
      {"empty", "", "empty"},
      {"blank lines only", "\r\n  \r\n", "empty"},
      {"neither shape", "hello\nworld\n", "neither a DOOR32.SYS nor a DOOR.SYS"},
      {"a lone number", "2\n", "neither"},
      {"door32 without names", Door32("2", "5", "38400", "", "", "45"), "no caller name"},
      {"door32 cut before the time", Door32("2", "5", "38400", "A B", "Ab", "45", "\n", 8), "no time left (line 9"},
      {"door32 time not a number", Door32("2", "5", "38400", "A B", "Ab", "lots"), "not a whole number"},
      {"door32 negative time", Door32("2", "5", "38400", "A B", "Ab", "-5"), "negative"},
      {"door.sys cut before the name", DoorSys({{1, "COM1:"}}, 9), "no caller name"},
      {"door.sys without any name", DoorSys({{1, "COM1:"}, {10, ""}, {36, ""}}), "no caller name"},
      {"door.sys cut before the time", DoorSys({{1, "COM1:"}, {10, "A B"}}, 17), "no time left (line 19"},
      {"door.sys negative seconds", DoorSys({{1, "COM1:"}, {10, "A B"}, {18, "-1"}}), "negative"},
  };
  for (const Refused& c : cases) {
    try {
      (void)drop::ReadDropText(c.text, drop::Options{});
      // Does not end the test, so the remaining cases still run. An exception of another type is
      // not caught below and fails the test as a whole.
      ADD_FAILURE() << c.what << ": accepted";
    } catch (const RunError& e) {
      const std::string line = e.what();
      EXPECT_NE(line.find(c.told), std::string::npos) << c.what << ": " << line;
      // The message itself must hold no line feed, so that it can be told as a single line.
      EXPECT_EQ(line.find('\n'), std::string::npos) << c.what << ": one line";
    }
  }
}

// Runs kxdrop with args (already quoted for the shell).
ToolRun Kxdrop(const TempFolder& scratch, const std::string& args) {
  // args reach the shell unchanged, so a path containing blanks would be split into several
  // arguments.
  return RunTool(scratch, std::string(KXDROP_PATH) + " " + args);
}

// Three separate folders, so that a listing of game_ shows what kxdrop did there and nothing of
// the captured output or the drop files.
class KxdropProgram : public ::testing::Test {
 protected:
  TempFolder scratch_{"kxdrop-run"};  // the program's output and error
  TempFolder bbs_{"kxdrop-bbs"};      // where the BBS writes its drop file
  TempFolder game_{"kxdrop-game"};    // where kx.def goes
};

TEST_F(KxdropProgram, WritesKxDefIntoTheFolderSilentlyWhateverTheNamesCase) {
  // The temporary stream closes at the end of the statement, so the file is complete before the
  // program starts. It is written in capitals and asked for in small letters below, which tests
  // the search regardless of case.
  std::ofstream(bbs_.Sub("DOOR32.SYS"), std::ios::binary) << Door32("2", "5", "38400", "John Smith", "Jsmith", "45");
  const ToolRun run = Kxdrop(scratch_, bbs_.Sub("door32.sys") + " " + game_.path());
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, "") << "a door script's output may go to the caller";
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(ReadWholeFile(game_.Sub("kx.def")), "Jsmith\n38400\n2580\n");
  EXPECT_EQ(Listing(game_.path()), std::vector<std::string>{"kx.def"}) << "no temporary file is left";

  // An old kx.def is replaced; without DIR, kx.def goes into the current directory.
  std::ofstream(bbs_.Sub("door.sys"), std::ios::binary) << DoorSys({{1, "COM0:"}, {10, "Sysop Sam"}, {18, "600"}});
  const ToolRun again = Kxdrop(scratch_, "--real-name " + bbs_.Sub("door.sys") + " " + game_.path());
  EXPECT_EQ(again.status, 0) << again.err;
  EXPECT_EQ(ReadWholeFile(game_.Sub("kx.def")), "Sysop Sam\nLocal\n480\n");
  // The program's path is used after the cd, so it must not be relative to the directory the tests
  // start in. Going back to the first drop file makes the result differ from the kx.def just
  // written, so a run that wrote nothing would fail.
  const ToolRun here = RunTool(scratch_, "cd " + game_.path() + " && " + KXDROP_PATH + " " + bbs_.Sub("DOOR32.SYS"));
  EXPECT_EQ(here.status, 0) << here.err;
  EXPECT_EQ(ReadWholeFile(game_.Sub("kx.def")), "Jsmith\n38400\n2580\n");
}

TEST_F(KxdropProgram, AnUnusableInputLeavesTheOldKxDefAndTellsOneLine) {
  // The three lines differ from what the good parts of the drop files would give, so even a
  // partial rewrite is noticed in the loop below.
  std::ofstream(game_.Sub("kx.def")) << "Old Caller\n9600\n100\n";
  std::ofstream(bbs_.Sub("door32.sys"), std::ios::binary) << Door32("2", "5", "38400", "A B", "Ab", "");
  std::ofstream(bbs_.Sub("empty.sys"), std::ios::binary) << "";
  struct Case {
    std::string args, told;
    // The exit status tells the two kinds of failure apart: 1 when the drop file cannot be used, 2
    // when the command line is wrong.
    int status;
  } cases[] = {
      {bbs_.Sub("door32.sys") + " " + game_.path(), "no time left", 1},
      {bbs_.Sub("empty.sys") + " " + game_.path(), "empty", 1},
      {bbs_.Sub("missing.sys") + " " + game_.path(), "no such drop file", 1},
      {bbs_.path() + " " + game_.path(), "not a plain file", 1},
      {"--bogus " + bbs_.Sub("door32.sys"), "unknown option", 2},
      {"", "no drop file", 2},
  };
  for (const Case& c : cases) {
    const ToolRun run = Kxdrop(scratch_, c.args);
    EXPECT_EQ(run.status, c.status) << c.args;
    EXPECT_NE(run.err.find(c.told), std::string::npos) << c.args << ": " << run.err;
    // Exactly one line feed: the message is there, ends its line and has no second line.
    EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << c.args << ": " << run.err;
    EXPECT_EQ(ReadWholeFile(game_.Sub("kx.def")), "Old Caller\n9600\n100\n") << c.args;
    EXPECT_EQ(Listing(game_.path()), std::vector<std::string>{"kx.def"}) << c.args;
  }
  // A folder that cannot take kx.def: the drop file was good, nothing is written.
  std::ofstream(bbs_.Sub("good.sys"), std::ios::binary) << Door32("2", "5", "38400", "A B", "Ab", "9");
  // Nine minutes are a valid time, so the failure can come only from the folder, and it counts as
  // status 1 like an unusable drop file.
  const ToolRun run = Kxdrop(scratch_, bbs_.Sub("good.sys") + " " + game_.Sub("no-such-folder"));
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.err.find("cannot write in"), std::string::npos) << run.err;
}

TEST(KxdropHelp, SaysHowTheTimeLeftIsRead) {
  TempFolder scratch("kxdrop-help");
  // The two phrases looked for are the rules the accepted cases work by: the bound between minutes
  // and seconds, and the margin taken off. A change to either number needs the help text and those
  // expected values changed together. Help goes to standard output, where errors do not belong.
  const ToolRun run = Kxdrop(scratch, "--help");
  EXPECT_EQ(run.status, 0);
  EXPECT_NE(run.out.find("above 1440"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("less 120 seconds"), std::string::npos) << run.out;
}

}  // namespace
}  // namespace kx::testing
