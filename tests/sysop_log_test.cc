// The sysop's log kx50err.log: its line for one error (escapes, cuts, the
// time stamp shared with kx50.ERR), and the lines real failures leave there,
// in whole calls played in-process and through the real kx50.
#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <functional>
#include <regex>
#include <string>
#include <vector>

#include "door/door.h"
#include "game/call.h"
#include "store/record_file.h"
#include "store/records.h"
#include "tests/call_harness.h"
#include "tests/game_folder.h"
#include "tests/pty_call.h"

// A failing disk for the players' file: while armed, every pwrite on the
// descriptor fails_fd fails with fails_errno. Other writes pass through.
namespace {
// A value of -1 disarms the failure. The state is global to the test process, so it outlives one
// call unless it is reset.
int fails_fd = -1;
int fails_errno = 0;
}  // namespace

// The test program's own definition comes before the C library's in symbol lookup, so pwrite calls
// made by a game running in-process land here. C linkage keeps the plain symbol name this depends
// on. A kx50 started as a separate program is not affected.
extern "C" ssize_t pwrite(int fd, const void* buf, size_t count, off_t offset) {
  using Pwrite = ssize_t (*)(int, const void*, size_t, off_t);
  // RTLD_NEXT asks for the next definition after this one, which is the real function; a direct
  // call to pwrite here would recurse. The static keeps the result, so the lookup is done once.
  static const Pwrite next = reinterpret_cast<Pwrite>(::dlsym(RTLD_NEXT, "pwrite"));
  // Without the test for fd >= 0, a write to descriptor -1 would match the disarmed value and fail
  // with a stale errno instead of the system's own.
  if (fd >= 0 && fd == fails_fd) {
    errno = fails_errno;
    return -1;
  }
  return next(fd, buf, count, offset);
}

namespace kx::testing {
namespace {

// The lines of text, each without its line end (LF, or CR LF).
std::vector<std::string> LinesOf(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  // A last line without a line end still counts, while a line end at the very end adds no empty
  // line: "a\r\nb\n" gives "a" and "b", and empty text gives no lines. The tests count errors by
  // the size of this list.
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
    start = end + 1;
  }
  return lines;
}

// One kx50.ERR line taken apart.
struct ErrLine {
  std::string code, location, date, time;
};
// A line of another shape is reported as a failure and gives empty fields, so the calling test
// runs on and can still print its other mismatches.
ErrLine ParseErrLine(const std::string& line) {
  static const std::regex kShape(
      R"(ERROR  (\d+)  AT LINE  (\d+)  ON (\d\d-\d\d-\d{4}) AT (\d\d:\d\d:\d\d) IN KESTRAVA 5\.0)");
  std::smatch m;
  // The whole line must match, not just a part of it, so any line end has to be stripped
  // beforehand.
  if (!std::regex_match(line, m, kShape)) {
    ADD_FAILURE() << "not a kx50.ERR line: " << line;
    return {};
  }
  return {m[1], m[2], m[3], m[4]};
}

// Checks that the sysop's log line tells the same error at the same time
// stamp as the kx50.ERR line.
void ExpectSameError(const std::string& err_line, const std::string& log_line) {
  const ErrLine e = ParseErrLine(err_line);
  // The space after the location ends the number: without it, at=18 would also accept a log line
  // with at=187.
  EXPECT_TRUE(log_line.starts_with(e.date + " " + e.time + " code=" + e.code + " at=" + e.location + " "))
      << err_line << "\n" << log_line;
}

TEST(SysopLogLine, TellsEveryFieldOnOneLine) {
  door::ErrorNote note;
  note.code = 62;
  note.location = 187;
  note.source = "store/record_file.cc";
  note.node = "/bbs/node2";
  note.line = "COM1:";
  note.pid = 4711;
  note.player = "Test Caller";
  note.slot = 3;
  note.detail = "galmap.fil: record 7 is cut short by the end of the file (the file holds 6 whole records)";
  // The time is given as seconds since midnight: 75600 + 420 + 45.9 = 76065.9. The expected
  // 21:07:45 shows that the fraction is dropped, not rounded up to 46.
  EXPECT_EQ(door::SysopLogLine(note, door::Date{3, 14, 2025}, 21 * 3600 + 7 * 60 + 45.9),
            "03-14-2025 21:07:45 code=62 at=187 source=\"store/record_file.cc\" node=\"/bbs/node2\" "
            "line=\"COM1:\" pid=4711 player=\"Test Caller\" slot=3 detail=\"galmap.fil: record 7 is cut "
            "short by the end of the file (the file holds 6 whole records)\"\n");
  // The time stamp is the kx50.ERR line's, for any time of day.
  for (const double seconds : {0.0, 59.999, 86399.5, -1.0, 86400.0}) {
    // The values include both ends of the day and two outside it, -1 and 86400. What clock time
    // these show is left open; the two logs only have to agree on it.
    const std::string err = door::ErrorLogLine(62, 187, door::Date{12, 31, 2025}, seconds);
    // The last two bytes are the line end of the kx50.ERR line, which ParseErrLine would not
    // match.
    ExpectSameError(err.substr(0, err.size() - 2), door::SysopLogLine(note, door::Date{12, 31, 2025}, seconds));
  }
}

TEST(SysopLogLine, EscapesWhatCouldBreakTheLineOrReachTheTerminal) {
  // The control byte text needs its explicit length of 7, or the string would stop at the NUL. In
  // the last case C2 9B is well-formed UTF-8, but for a control character, so its bytes are read
  // as two PC characters instead: C2 becomes E2 94 AC and 9B becomes C2 A2. Its literals are split
  // because "\x9B2" would be read as one hex escape.
  struct Case {
    const char* name;
    std::string text;
    std::string shown;  // between the quotes
  } cases[] = {
      {"line ends", "a\r\nb", "a\\x0D\\x0Ab"},
      {"ESC, BEL, NUL, DEL", std::string("\x1B[2J\a\0\x7F", 7), "\\x1B[2J\\x07\\x00\\x7F"},
      {"backslash and quote", "C:\\KX \"x\"", "C:\\\\KX \\\"x\\\""},
      {"PC character set", "J\x94rg \x8E", "J\xC3\xB6rg \xC3\x84"},
      {"UTF-8 kept", "J\xC3\xB6rg", "J\xC3\xB6rg"},
      {"a C1 control is no UTF-8 to keep", "\xC2\x9B" "2J", "\xE2\x94\xAC\xC2\xA2" "2J"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    door::ErrorNote note;
    // The same text goes into a field in the middle of the line and into the last one, so a quote
    // that ended its field early would show in either place.
    note.player = c.text;
    note.detail = c.text;
    const std::string line = door::SysopLogLine(note, door::Date{}, 0);
    EXPECT_NE(line.find(" player=\"" + c.shown + "\" "), std::string::npos) << line;
    EXPECT_TRUE(line.ends_with(" detail=\"" + c.shown + "\"\n")) << line;
    EXPECT_EQ(line.find('\n'), line.size() - 1) << "one line";
    for (const char ch : line.substr(0, line.size() - 1)) {
      // Where char is signed, the bytes of a UTF-8 character are negative and would fail the
      // comparison with 0x20, hence the cast.
      const auto b = static_cast<unsigned char>(ch);
      EXPECT_TRUE(b >= 0x20 && b != 0x7F) << "a control byte " << int(b) << " in " << line;
    }
  }
}

TEST(SysopLogLine, LongTextsAreCutAtAWholeCharacterAndTheLineStaysBounded) {
  door::ErrorNote note;
  // The largest values make the numbers as wide as they get, so the length limit is tested with
  // every field at its longest.
  note.code = 32767;
  note.location = 2147483647;
  note.pid = 2147483647;
  note.slot = 32767;
  // Every byte escaped to four, or a two-byte character: the worst for the cut.
  for (const std::string& unit : {std::string("\x1B"), std::string("\xC3\xB6"), std::string("\x94")}) {
    SCOPED_TRACE(int(static_cast<unsigned char>(unit[0])));
    std::string huge;
    while (huge.size() < 100000) huge += unit;
    note.source = note.node = note.line = note.player = note.detail = huge;
    const std::string line = door::SysopLogLine(note, door::Date{}, 0);
    EXPECT_LE(line.size(), door::kMaxSysopLogLine);
    EXPECT_EQ(line.find('\n'), line.size() - 1);
    EXPECT_TRUE(line.ends_with("...\"\n")) << "a cut text says so";
    const std::size_t detail = line.find(" detail=\"");
    ASSERT_NE(detail, std::string::npos);
    // The 9 skips the label, from its leading space to the opening quote. The 5 drops the three
    // dots, the closing quote and the line feed, which leaves just the text that was kept.
    const std::string shown = line.substr(detail + 9, line.size() - detail - 9 - 5);
    const std::string piece = unit == "\x1B" ? "\\x1B" : "\xC3\xB6";
    // An escape such as \x1B takes four bytes in the log and the letter takes two, so a remainder
    // would mean that the cut fell inside one. The lone byte 94 is also shown as the two-byte
    // letter.
    EXPECT_EQ(shown.size() % piece.size(), 0u) << "no half of an escape or a character";
    EXPECT_GE(shown.size(), 400u) << "the detail keeps most of its room";
  }
  // A text that fits exactly is not cut.
  note.detail = std::string(512, 'x');
  // The other four texts are still huge here, so this also shows that they take no room from the
  // detail.
  EXPECT_TRUE(door::SysopLogLine(note, door::Date{}, 0).ends_with(std::string(512, 'x') + "\"\n"));
  note.detail += 'x';
  // One byte more and the dots have to fit in the same room: 509 + 3 = 512.
  EXPECT_TRUE(door::SysopLogLine(note, door::Date{}, 0).ends_with(std::string(509, 'x') + "...\"\n"));
}

// Whole calls in-process that fail, and what they leave in both logs.
class SysopLogCall : public ::testing::Test {
 protected:
  // The name in the drop file is the one in player record 1, which is why a call that gets as far
  // as the prompt logs slot=1.
  void SetUp() override {
    game.AddPlayer(1, "Test Caller", "Test Ship");
    WriteDropFile("Test Caller");
  }
  // Disarms the disk even when a test stops early at a failed ASSERT; otherwise a later test whose
  // file got the same descriptor number would fail too.
  void TearDown() override { fails_fd = -1; }
  void WriteDropFile(const std::string& name) {
    // The stream is a temporary, closed at the end of this statement, so the file is complete
    // before a call reads it.
    std::ofstream(game.File("kx.def"), std::ios::binary) << name << "\n9600\n3600\n";
  }
  // Plays one call; once the first prompt has been sent, runs at_prompt.
  int Play(CallWorld& w, std::function<void()> at_prompt = {}) {
    static const game::KxlibBinding kxlib = game::KxlibBinding::LoadFrom(KXLIB_PATH);
    // Stands between the game and the script. The game comes here whenever it waits, and by then
    // its output is in w.caller.bytes, so a test can change the files at a known point of the
    // call.
    struct Hook : door::Waiter {
      CallWorld& w;
      std::function<void()> run;
      Hook(CallWorld& world, std::function<void()> f) : w(world), run(std::move(f)) {}
      void Wait(const door::Line* line, const door::Console& console, double max_seconds) override {
        // The prompt stays in the collected bytes, so this search succeeds on every later wait as
        // well. The exchange empties run before the function is called, which makes it run once.
        if (run && w.caller.bytes.find("Option (H=help)? ") != std::string::npos) std::exchange(run, {})();
        // The wait is passed on after the hook has run, so the damage is in place before the
        // script handles this wait.
        w.script.Wait(line, console, max_seconds);
      }
    } hook(w, std::move(at_prompt));
    door::Seams seams = w.seams();
    // The hook is a local object and only its address is passed on; it must live until RunCall
    // returns, as it does here.
    seams.waiter = &hook;
    return game::RunCall(seams, kxlib, "COM1");
  }
  // The logs are read from disk at each call and hold the lines of all calls played so far in this
  // folder.
  std::vector<std::string> ErrLines() const { return LinesOf(ReadFile(game.File("kx50.ERR"))); }
  std::vector<std::string> LogLines() const { return LinesOf(ReadFile(game.File(door::kSysopLogFile))); }

  GameFolder game;
};

// A failure at start-up: every file the game opens there, missing or wrong.
TEST_F(SysopLogCall, StartUpFailuresNameTheFileAndWhatIsWrongWithIt) {
  struct Case {
    const char* name;
    // Damages the folder before the call starts. For the short players' file, 3 * 128 + 5 = 389
    // bytes remain of the 5 * 128 = 640 that the configuration asks for.
    std::function<void(GameFolder&)> spoil;
    int code;
    std::string detail;  // what the line's detail holds
    bool drop_file_read;  // the caller's name is known by then
  } cases[] = {
      {"galmap.fil missing", [](GameFolder& g) { std::filesystem::remove(g.File("galmap.fil")); }, 53,
       "detail=\"galmap.fil: No such file or directory\"", true},
      {"players.fil short",
       [](GameFolder& g) { std::filesystem::resize_file(g.File("players.fil"), 3 * 128 + 5); }, 80,
       "detail=\"players.fil: holds 389 bytes, but 5 records of 128 bytes need 640\"", true},
      {"kx50info cut short", [](GameFolder& g) { std::filesystem::resize_file(g.File("kx50info"), 40); }, 62,
       "detail=\"kx50info: record 1 is cut short by the end of the file (the file holds 0 whole records)\"",
       false},
      {"kx50info gives no sectors",
       [](GameFolder& g) {
         // The record is rewritten through the game's own file class, so the file keeps its full
         // size and the zero count is all that is wrong with it.
         store::RecordFile info = store::RecordFile::Open("kx50info", 62, store::Access::kReadWrite, g.folder());
         store::ConfigRecord config = info.Read<store::ConfigRecord>(1);
         config.sector_count = 0;
         info.Write(1, config);
       },
       80, "detail=\"kx50info: the configuration gives 5 players and 0 sectors; both must be at least 1\"", false},
      {"kx50info not readable",
       [](GameFolder& g) { std::filesystem::permissions(g.File("kx50info"), std::filesystem::perms::none); },
       70, "detail=\"kx50info: Permission denied\"", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Permission bits do not stop root, so the call would start normally and the expected error
    // would not come.
    if (c.code == 70 && ::geteuid() == 0) continue;  // root reads any file
    // Each case gets its own folder, not the fixture's, so the damage does not add up and each log
    // holds exactly one line.
    GameFolder fresh;
    fresh.AddPlayer(1, "Test Caller", "Test Ship");
    std::ofstream(fresh.File("kx.def")) << "Test Caller\n9600\n3600\n";
    c.spoil(fresh);
    CallWorld w{&fresh.folder()};
    w.HangUp();
    static const game::KxlibBinding kxlib = game::KxlibBinding::LoadFrom(KXLIB_PATH);
    EXPECT_EQ(game::RunCall(w.seams(), kxlib, "COM1"), 1);
    const auto err = LinesOf(ReadFile(fresh.File("kx50.ERR")));
    const auto log = LinesOf(ReadFile(fresh.File(door::kSysopLogFile)));
    ASSERT_EQ(err.size(), 1u);
    ASSERT_EQ(log.size(), 1u);
    ExpectSameError(err[0], log[0]);
    EXPECT_EQ(ParseErrLine(err[0]).code, std::to_string(c.code));
    // The expected text includes the closing quote, and LinesOf has removed the line end, so
    // nothing may follow the detail.
    EXPECT_TRUE(log[0].ends_with(c.detail)) << log[0];
    // The slot is 0 even when the name is known, because these calls fail before the player's
    // record is found.
    EXPECT_NE(log[0].find(c.drop_file_read ? " player=\"Test Caller\" slot=0 " : " player=\"\" slot=0 "),
              std::string::npos)
        << log[0];
    // The line's name follows the same order as the player's: it is still empty when kx50info
    // fails and filled in once the drop file has been read.
    EXPECT_NE(log[0].find(" line=\"" + std::string(c.drop_file_read ? "COM1:" : "") + "\" "), std::string::npos)
        << log[0];
    EXPECT_NE(log[0].find(" pid=" + std::to_string(::getpid()) + " "), std::string::npos) << log[0];
  }
}

// A move with galmap.fil cut short under the running game.
TEST_F(SysopLogCall, AShortReadOfASectorNamesTheFileAndTheRecord) {
  CallWorld w{&game.folder()};
  // The keys answer the pause after the opening text, the option prompt and the question where to
  // move, in that order.
  w.Type("\r").Type("m\r").Type("2\r").HangUp();
  // At 108 bytes a record, 158 bytes leave record 1 whole and 50 bytes of record 2, the sector
  // moved to. The cut waits for the prompt because a short file at start-up would be a different
  // failure.
  EXPECT_EQ(Play(w, [&] { std::filesystem::resize_file(game.File("galmap.fil"), 108 + 50); }), 1);
  const auto err = ErrLines();
  const auto log = LogLines();
  ASSERT_EQ(err.size(), 1u);
  ASSERT_EQ(log.size(), 1u);
  ExpectSameError(err[0], log[0]);
  EXPECT_EQ(ParseErrLine(err[0]).code, "62");
  EXPECT_TRUE(log[0].ends_with(" detail=\"galmap.fil: record 2 is cut short by the end of the file (the file "
                               "holds 1 whole records)\""))
      << log[0];
  EXPECT_NE(log[0].find(" source=\"store/record_file.cc\" "), std::string::npos) << log[0];
  EXPECT_NE(log[0].find(" player=\"Test Caller\" slot=1 "), std::string::npos) << log[0];
  EXPECT_EQ(w.caller.bytes.find("galmap.fil"), std::string::npos) << "the caller is not told the detail";
}

// A failing disk under players.fil: each error a line of its own, in both
// logs, in the order they came.
TEST_F(SysopLogCall, FailedWritesOfThePlayersFileNameTheRecordAndTheReason) {
  const struct {
    int err;
    int code;
    const char* reason;
  } cases[] = {{EIO, 75, "Input/output error"}, {ENOSPC, 61, "No space left on device"}};
  for (const auto& c : cases) {
    // Both calls use the same folder, so the second adds its line after the first one's and the
    // order can be checked.
    CallWorld w{&game.folder()};
    w.Type("\r").Type("m\r").Type("2\r").HangUp();
    EXPECT_EQ(Play(w,
                   [&] {
                     // The descriptor is read inside the hook because it is known only after the
                     // game has opened the file. Arming it at the prompt also lets any writes
                     // during start-up succeed.
                     fails_fd = GRIDS.players_fd;
                     fails_errno = c.err;
                   }),
              1);
    // The next call may get the same descriptor number again, and its writes would then fail
    // before the prompt is reached.
    fails_fd = -1;
  }
  const auto err = ErrLines();
  const auto log = LogLines();
  ASSERT_EQ(err.size(), 2u);
  ASSERT_EQ(log.size(), 2u) << "two errors, two lines";
  for (std::size_t i = 0; i < 2; ++i) {
    SCOPED_TRACE(cases[i].reason);
    ExpectSameError(err[i], log[i]);
    EXPECT_EQ(ParseErrLine(err[i]).code, std::to_string(cases[i].code));
    EXPECT_TRUE(log[i].ends_with(std::string(" detail=\"players.fil: cannot write record 1: ") + cases[i].reason +
                                 "\""))
        << log[i];
  }
}

// What a drop file or the environment carries reaches the log escaped.
TEST_F(SysopLogCall, ControlBytesFromTheCallersNameAndTheNodesFolderAreEscaped) {
  WriteDropFile("Evil\x1B[2J\aName");
  // The folder does not exist, which makes the call fail. The literal is split because the f of
  // "folder" would be read as another hex digit of the escape.
  const std::string node = game.path() + "/no\nsuch\x1B" "folder";
  const ScopedEnv drop_dir("KX50_DROP_DIR", node);
  CallWorld w{&game.folder()};
  w.HangUp();
  // This call fails while looking for the drop file, so the caller's name is not known yet; the
  // name needs the second call below.
  EXPECT_EQ(Play(w), 1);
  const auto log = LogLines();
  ASSERT_EQ(log.size(), 1u) << "the line break in the folder's name stays inside the line";
  const std::string shown = game.path() + "/no\\x0Asuch\\x1Bfolder";
  EXPECT_NE(log[0].find(" node=\"" + shown + "\" "), std::string::npos) << log[0];
  // The folder's name appears twice in the line, in its own field and inside the detail, and has
  // to be escaped in both.
  EXPECT_TRUE(log[0].ends_with(" detail=\"KX50_DROP_DIR " + shown + ": No such file or directory\"")) << log[0];
  EXPECT_EQ(ParseErrLine(ErrLines().at(0)).code, "53");

  // The drop file's name, once the drop file is read.
  std::filesystem::remove(game.File("galmap.fil"));
  // With no node folder set, the drop file in the game folder is read, and the call gets as far as
  // the missing galmap.fil with the name already known.
  const ScopedEnv no_drop_dir("KX50_DROP_DIR", nullptr);
  CallWorld again{&game.folder()};
  again.HangUp();
  EXPECT_EQ(Play(again), 1);
  const auto both = LogLines();
  // The first call's line is still there, so the new one is at index 1.
  ASSERT_EQ(both.size(), 2u);
  EXPECT_NE(both[1].find(" node=\"\" line=\"COM1:\" "), std::string::npos) << both[1];
  EXPECT_NE(both[1].find(" player=\"Evil\\x1B[2J\\x07Name\" "), std::string::npos) << both[1];
}

// The real kx50: a call that fails at its first move on a galaxy cut short.
TEST(SysopLogOverPty, TheRealProgramLeavesTheSameErrorInBothLogs) {
  GameFolder game;
  game.AddPlayer(1, "Pty Caller", "Pty Ship");
  PtyNode node(KX50_PATH, game.path(), "Pty Caller");
  ASSERT_TRUE(node.WaitFor("Hit <RETURN> to continue...")) << node.received();
  node.Type("\r");
  // The program runs as a process of its own, so the test has to see the prompt before it cuts the
  // file; cutting earlier would race with start-up.
  ASSERT_TRUE(node.WaitFor("Option (H=help)? ")) << node.received();
  std::filesystem::resize_file(game.File("galmap.fil"), 108 + 50);
  ASSERT_TRUE(node.Answer("m\r", "Move to? ")) << node.received();
  node.Type("2\r");
  EXPECT_TRUE(node.WaitFor("Please notify SYSOP: Program failure")) << node.received();
  // The exit status is the same 1 that RunCall returns for a failed call in-process.
  EXPECT_EQ(node.WaitExit(10), 1);
  const auto err = LinesOf(ReadFile(game.File("kx50.ERR")));
  const auto log = LinesOf(ReadFile(game.File(door::kSysopLogFile)));
  ASSERT_EQ(err.size(), 1u);
  ASSERT_EQ(log.size(), 1u);
  ExpectSameError(err[0], log[0]);
  EXPECT_NE(log[0].find(" line=\"COM1:\" "), std::string::npos) << log[0];
  EXPECT_NE(log[0].find(" player=\"Pty Caller\" slot=1 "), std::string::npos) << log[0];
  EXPECT_TRUE(log[0].ends_with(" detail=\"galmap.fil: record 2 is cut short by the end of the file (the file "
                               "holds 1 whole records)\""))
      << log[0];
  // Searches everything the terminal received during the call, not just the last message.
  EXPECT_EQ(node.received().find("galmap.fil"), std::string::npos) << "the caller is not told the detail";
}

}  // namespace
}  // namespace kx::testing
