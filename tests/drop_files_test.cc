// The drop-file readers: each format's fields, cuts and time rules, the
// line-end and padding variants real BBS software writes, the files too short
// or too odd to read, and the local/remote decision with its speed fix-ups.
#include "door/drop_files.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "store/codec.h"
#include "store/run_error.h"
#include "tests/game_folder.h"

namespace kx::door {
namespace {

using Bytes = std::vector<uint8_t>;

// The error code a call raises, or 0 when it raises none.
template <class F>
int ErrorCodeOfCall(F&& f) {
  try {
    f();
  } catch (const RunError& e) {
    return e.code();
  }
  return 0;
}

// A 128-byte pcboard.sys record of blanks.
Bytes BlankRecord() { return Bytes(kPcboardRecordLength, ' '); }

// Puts text at byte pos (1 = the first) of a record.
void PutText(Bytes& record, std::size_t pos, std::string_view text) {
  for (std::size_t i = 0; i < text.size(); ++i) record[pos - 1 + i] = static_cast<uint8_t>(text[i]);
}

void PutSingle(Bytes& record, std::size_t pos, float value) {
  store::EncodeSingle(value, record.data() + (pos - 1));
}

void PutInt(Bytes& record, std::size_t pos, int16_t value) {
  store::EncodeInt(value, record.data() + (pos - 1));
}

Bytes Pcb12Record(std::string_view speed, std::string_view name, float logon, float allowed) {
  Bytes r = BlankRecord();
  PutText(r, 11, speed);
  PutText(r, 15, name);
  PutSingle(r, 73, logon);
  PutSingle(r, 77, allowed);
  PutSingle(r, 81, 0);
  return r;
}

Bytes Pcb14Record(std::string_view speed, std::string_view name, int16_t minutes) {
  Bytes r = BlankRecord();
  PutText(r, 14, speed);
  PutText(r, 85, name);
  PutInt(r, 110, minutes);
  return r;
}

// Joins lines with the given line end; the last line gets one only when last_end.
std::string TextFile(const std::vector<std::string>& lines, std::string_view end, bool last_end = true) {
  std::string text;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    text += lines[i];
    if (i + 1 < lines.size() || last_end) text += end;
  }
  return text;
}

std::vector<std::string> DorinfoLines(std::string port, std::string speed, std::string minutes) {
  return {"TEST BBS", "SYSOP", "NAME", port, speed, "0", "JOHN", "DOE", "Somewhere", "1", "10", minutes};
}

// ---------------------------------------------------------------- DetectLocal

struct LocalCase {
  const char* speed;
  const char* baud;
  bool local;
};

TEST(DetectLocalTest, LocalFormsAndRemoteSpeedFixUps) {
  const LocalCase cases[] = {
      {"LOCAL", "Local", true},  {"Local", "Local", true},    {"local", "Local", true},
      {"Loca", "Local", true},   {"LoCal", "LoCal", false},   {"LOC", "LOC", false},
      {"lOCAL", "lOCAL", false}, {"1920", "9600", false},     {"1440", "9600", false},
      {"3840", "9600", false},   {"19200", "9600", false},    {"9600", "9600", false},
      {"2400", "2400", false},   {"300 ", "300 ", false},     {"9601", "9600", false},
      {"", "", false},           {"abc", "abc", false},
  };
  for (const LocalCase& c : cases) {
    SCOPED_TRACE(c.speed);
    const LineSetting line = DetectLocal(c.speed);
    EXPECT_EQ(line.baud_text, c.baud);
    EXPECT_EQ(line.local_mode, c.local);
  }
}

// ---------------------------------------------------------------- PCB14

struct Pcb14Case {
  const char* field;  // the 5-byte speed field as stored
  const char* speed;
  bool local;
  const char* baud;  // after DetectLocal
};

TEST(Pcb14Test, SpeedFieldIsTrimmedAndCutToFourCharacters) {
  const Pcb14Case cases[] = {
      {" 2400", "2400", false, "2400"},   {"  300", "300", false, "300"},
      {"2400 ", "2400", false, "2400"},   {"14400", "1440", false, "9600"},
      {"Local", "Loca", true, "Local"},   {"LOCAL", "LOCA", true, "Local"},
      {"LoCal", "LoCa", true, "LoCa"},    {"     ", "", false, ""},
  };
  for (const Pcb14Case& c : cases) {
    SCOPED_TRACE(c.field);
    const DropFile drop = ParsePcb14(Pcb14Record(c.field, "JOHN DOE", 30));
    EXPECT_EQ(drop.speed_text, c.speed);
    EXPECT_EQ(drop.local, c.local);
    EXPECT_EQ(DetectLocal(drop.speed_text).baud_text, c.baud);
  }
}

TEST(Pcb14Test, MinutesLeftBecomeSecondsLessTwoMinutes) {
  const std::pair<int16_t, float> cases[] = {
      {30, 1680},
      {0, -120},
      {-5, -420},
      {546, 32640},  // the last count whose seconds fit 16 bits
      {547, 32700},  // would overflow in 16 bits
      {32767, 1965900},
      {-32768, -1966200},
  };
  for (const auto& [minutes, seconds] : cases) {
    SCOPED_TRACE(minutes);
    EXPECT_EQ(ParsePcb14(Pcb14Record("2400", "JOHN DOE", minutes)).time_allowed, seconds);
  }
}

TEST(Pcb14Test, NameIsTheStoredFieldWithTrailingNulsAsBlanks) {
  Bytes r = Pcb14Record(" 2400", "JOHN DOE", 30);
  EXPECT_EQ(ParsePcb14(r).caller_name, "JOHN DOE                ");
  // A C string left in the field: the NULs after the name and after the speed read as blanks.
  for (std::size_t i = 85 + 8; i <= 108; ++i) r[i - 1] = 0;
  PutText(r, 14, "2400");
  r[18 - 1] = 0;
  const DropFile drop = ParsePcb14(r);
  EXPECT_EQ(drop.caller_name, "JOHN DOE                ");
  EXPECT_EQ(drop.speed_text, "2400");
}

// ---------------------------------------------------------------- PCB12

TEST(Pcb12Test, FieldsAndTimeUsedSinceLogon) {
  const DropFile drop = ParsePcb12(Pcb12Record("2400", "JOHN DOE", 36000, 3600), 36600);
  EXPECT_EQ(drop.speed_text, "2400");
  EXPECT_EQ(drop.caller_name, "JOHN DOE                   ");  // all 27 bytes
  EXPECT_EQ(drop.time_allowed, 3600 - 600 - 120);
  EXPECT_FALSE(drop.local);
}

TEST(Pcb12Test, TimeUsedAcrossMidnight) {
  struct {
    float logon, now, allowed, expected;
  } cases[] = {
      {85800, 600, 3600, 3600 - 1200 - 120},  // began 23:50, read 00:10: 1200 s used
      {36000, 36000, 3600, 3600 - 120},       // read at the logon second
      {86399, 0, 600, 600 - 1 - 120},
      {0, 86399, 90000, 90000 - 86399 - 120},
      // A logon a moment after now is no midnight: nothing is used yet.
      {3601, 3600.4f, 3600, 3600 - 120},
      {40000, 39000, 3600, 3600 - 120},
      {60000, 30000, 3600, 3600 - 120},  // eight hours ahead is still less than half a day
      {50000, 100, 3600, 3600 - 36500 - 120},  // more than half a day back: before midnight
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.logon);
    EXPECT_EQ(ParsePcb12(Pcb12Record("9600", "X", c.logon, c.allowed), c.now).time_allowed, c.expected);
  }
}

TEST(Pcb12Test, SpeedCutsOpenThePortAt9600) {
  for (const char* speed : {"1920", "1440", "3840"}) {
    const DropFile drop = ParsePcb12(Pcb12Record(speed, "JOHN DOE", 0, 3600), 10);
    EXPECT_EQ(drop.speed_text, speed);
    EXPECT_EQ(DetectLocal(drop.speed_text), (LineSetting{"9600", false})) << speed;
  }
}

TEST(Pcb12Test, TrailingNulsInFieldsReadAsBlanks) {
  Bytes r = Pcb12Record("300", "JOHN DOE", 0, 3600);
  r[14 - 1] = 0;
  for (std::size_t i = 15 + 8; i <= 41; ++i) r[i - 1] = 0;
  const DropFile drop = ParsePcb12(r, 0);
  EXPECT_EQ(drop.speed_text, "300 ");
  EXPECT_EQ(drop.caller_name, "JOHN DOE                   ");
  // A NUL inside the name is part of it, not padding.
  r[15 + 4 - 1] = 0;
  EXPECT_EQ(ParsePcb12(r, 0).caller_name, std::string("JOHN\0DOE", 8) + std::string(19, ' '));
}

TEST(Pcb12Test, ExtremeSinglesStayFinite) {
  // Exponent byte 255: the largest magnitudes the format holds (about 1.7E+38).
  const std::array<uint8_t, 4> huge = {0xFF, 0xFF, 0x7F, 0xFF};
  const std::array<uint8_t, 4> huge_negative = {0xFF, 0xFF, 0xFF, 0xFF};
  Bytes r = BlankRecord();
  std::copy(huge.begin(), huge.end(), r.begin() + 76);           // allowed
  std::copy(huge.begin(), huge.end(), r.begin() + 72);           // logon after now: used = -1.7E+38
  EXPECT_EQ(ParsePcb12(r, 100).time_allowed, FLT_MAX);           // 3.4E+38 held at the largest single
  std::copy(huge_negative.begin(), huge_negative.end(), r.begin() + 76);
  std::copy(huge_negative.begin(), huge_negative.end(), r.begin() + 72);  // used = now + 1.7E+38
  EXPECT_EQ(ParsePcb12(r, 100).time_allowed, -FLT_MAX);
  // Exponent byte 0 is 0 whatever the other bytes hold.
  const std::array<uint8_t, 4> zero = {0xFF, 0xFF, 0xFF, 0x00};
  std::copy(zero.begin(), zero.end(), r.begin() + 72);
  std::copy(zero.begin(), zero.end(), r.begin() + 76);
  EXPECT_EQ(ParsePcb12(r, 100).time_allowed, -100 - 120);
  // A clock value that is no number cannot leak into the time allowed.
  EXPECT_EQ(ParsePcb12(Pcb12Record("2400", "X", 0, 3600), std::nan("")).time_allowed, 0);
}

TEST(PcboardTest, RecordShorterThan128BytesIsPastEndOfFile) {
  for (std::size_t size : {0, 1, 80, 127}) {
    SCOPED_TRACE(size);
    const Bytes r(size, ' ');
    EXPECT_EQ(ErrorCodeOfCall([&] { ParsePcb12(r, 0); }), kPastEndOfFile);
    EXPECT_EQ(ErrorCodeOfCall([&] { ParsePcb14(r); }), kPastEndOfFile);
  }
  // A longer file is read by its first record.
  Bytes longer = Pcb14Record("Local", "JOHN DOE", 30);
  longer.resize(300, 'x');
  EXPECT_EQ(ParsePcb14(longer), ParsePcb14(Pcb14Record("Local", "JOHN DOE", 30)));
}

// ---------------------------------------------------------------- GT

struct GtCase {
  const char* line;
  const char* command_line;
  const char* name;
  const char* speed;
  float time_allowed;
  bool local;
};

TEST(GtTest, WordStartsNamesSpeedAndMinutes) {
  const GtCase cases[] = {
      {"1 JOHN DOE PW 2400 X Y 45 Z", "COM1", "JOHN DOE", "2400", 45 * 60 - 120, false},
      // A word followed by several blanks keeps all but one of them.
      {"1 JOHN   DOE PW 2400 X Y 45 Z", "COM1", "JOHN   DOE", "2400", 2580, false},
      {"1 JOHN DOE PW 2400   X Y 45 Z", "COM1", "JOHN DOE", "2400 ", 2580, false},
      {"1 JOHN DOE PW 14400   X Y 45 Z", "COM1", "JOHN DOE", "14400", 2580, false},
      // Column 1 always starts word 1: leading blanks make it an empty word.
      {" JOHN DOE PW 2400 X Y 45 Z", "COM1", "JOHN DOE", "2400", 2580, false},
      {"  JOHN DOE PW 2400 X Y 45 Z", "COM1", "JOHN DOE", "2400", 2580, false},
      {"JOHN DOE PW 2400 X Y 45 Z Q", "COM1", "DOE PW", "X", -120, false},
      // REM anywhere on the command line: local, whatever the speed.
      {"1 JOHN DOE PW 2400 X Y 45 Z", "COM1 /REMOTE", "JOHN DOE", "Local", 2580, true},
      {"1 JOHN DOE PW 2400 X Y 45 Z", "REM", "JOHN DOE", "Local", 2580, true},
      {"1 JOHN DOE PW 2400 X Y 45 Z", "COM1 rem", "JOHN DOE", "2400", 2580, false},
      // Minutes that are no number read as 0.
      {"1 JOHN DOE PW 2400 X Y ?? Z", "COM1", "JOHN DOE", "2400", -120, false},
      {"1 JOHN DOE PW 2400 X Y 12.5min Z", "COM1", "JOHN DOE", "2400", 630, false},
      // Minutes beyond what a single holds in seconds: held at the largest single.
      {"1 JOHN DOE PW 2400 X Y 1E+38 Z", "COM1", "JOHN DOE", "2400", FLT_MAX, false},
  };
  for (const GtCase& c : cases) {
    SCOPED_TRACE(c.line);
    SCOPED_TRACE(c.command_line);
    const DropFile drop = ParseGt(std::string(c.line) + "\r\nsecond line ignored\r\n", c.command_line);
    EXPECT_EQ(drop.caller_name, c.name);
    EXPECT_EQ(drop.speed_text, c.speed);
    EXPECT_EQ(drop.time_allowed, c.time_allowed);
    EXPECT_EQ(drop.local, c.local);
  }
}

TEST(GtTest, FewerThanNineWordsIsIllegalFunctionCall) {
  for (const char* line : {"1 JOHN DOE PW 2400 X Y 45", "1 JOHN DOE", "", "         ",
                           "1 JOHN DOE PW 2400 X Y 45   "}) {
    SCOPED_TRACE(line);
    EXPECT_EQ(ErrorCodeOfCall([&] { ParseGt(std::string(line) + "\n9 10 11 12 13 14 15 16 17", "COM1"); }),
              kIllegalFunctionCall);
  }
  EXPECT_EQ(ErrorCodeOfCall([] { ParseGt("", "COM1"); }), kPastEndOfFile);
}

// ---------------------------------------------------------------- DORINFO

TEST(DorinfoTest, LinesOfTheFile) {
  const DropFile drop = ParseDorinfo(TextFile(DorinfoLines("COM1", "2400 BAUD,N,8,1", "30"), "\r\n"));
  EXPECT_EQ(drop.caller_name, "JOHN DOE");
  EXPECT_EQ(drop.speed_text, "2400 ");
  EXPECT_EQ(drop.time_allowed, 1680);
  EXPECT_FALSE(drop.local);
  EXPECT_EQ(DetectLocal(drop.speed_text), (LineSetting{"2400 ", false}));
}

TEST(DorinfoTest, PortCom0IsLocal) {
  struct {
    const char* port;
    const char* speed;
    bool local;
  } cases[] = {
      {"COM0", "Local", true}, {"COM0:", "Local", true}, {"COM1", "9600", false},
      {"COM2", "9600", false}, {"CO0", "9600", false},   {"", "9600", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.port);
    const DropFile drop = ParseDorinfo(TextFile(DorinfoLines(c.port, "9600", "30"), "\n"));
    EXPECT_EQ(drop.speed_text, c.speed);
    EXPECT_EQ(drop.local, c.local);
  }
}

TEST(DorinfoTest, FewerThanTwelveLinesIsPastEndOfFile) {
  std::vector<std::string> lines = DorinfoLines("COM1", "2400", "30");
  lines.pop_back();
  EXPECT_EQ(ErrorCodeOfCall([&] { ParseDorinfo(TextFile(lines, "\r\n")); }), kPastEndOfFile);
  EXPECT_EQ(ErrorCodeOfCall([] { ParseDorinfo(""); }), kPastEndOfFile);
  // An empty twelfth line is there: its minutes read as 0.
  EXPECT_EQ(ParseDorinfo(TextFile(DorinfoLines("COM1", "2400", ""), "\n")).time_allowed, -120);
}

// ---------------------------------------------------------------- kx.def

TEST(KxdefTest, ThreeLinesWithSecondsTakenAsSeconds) {
  struct {
    const char* speed;
    const char* seconds;
    float time_allowed;
    bool local;
  } cases[] = {
      {"Local", "60", 60, true},   // 60 is one minute, nothing kept back
      {"2400", "3600", 3600, false},
      {"local", "60", 60, false},  // only "Local" itself, though DetectLocal then finds it local
      {"Local ", "60", 60, false},
      {"Local", "none", 0, true},
      {"Local", "  90 seconds", 90, true},
      {"Local", "-30", -30, true},
      {"Local", "1E+40", FLT_MAX, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.speed);
    SCOPED_TRACE(c.seconds);
    const DropFile drop = ParseKxdef(TextFile({"JOHN DOE", c.speed, c.seconds}, "\n"));
    EXPECT_EQ(drop.caller_name, "JOHN DOE");
    EXPECT_EQ(drop.speed_text, c.speed);
    EXPECT_EQ(drop.time_allowed, c.time_allowed);
    EXPECT_EQ(drop.local, c.local);
  }
  EXPECT_TRUE(DetectLocal("local").local_mode);
}

TEST(KxdefTest, FewerThanThreeLinesIsPastEndOfFile) {
  for (const char* text : {"", "JOHN DOE", "JOHN DOE\r\n", "JOHN DOE\r\nLocal", "JOHN DOE\nLocal\n"}) {
    SCOPED_TRACE(text);
    EXPECT_EQ(ErrorCodeOfCall([&] { ParseKxdef(text); }), kPastEndOfFile);
  }
  // An empty name is used as it is.
  EXPECT_EQ(ParseKxdef("\nLocal\n60").caller_name, "");
}

// ---------------------------------------------------------------- all text readers

TEST(TextDropFileTest, CrLfLfAndNoFinalLineEndReadTheSame) {
  const std::vector<std::string> kx = {"JOHN DOE", "Local", "600"};
  const std::vector<std::string> dor = DorinfoLines("COM0", "0", "30");
  const std::vector<std::string> gt = {"1 JOHN DOE PW 2400 X Y 45 Z"};
  const DropFile kx_expected{"JOHN DOE", "Local", 600, true};
  const DropFile dor_expected{"JOHN DOE", "Local", 1680, true};
  const DropFile gt_expected{"JOHN DOE", "2400", 2580, false};
  for (const char* end : {"\r\n", "\n"}) {
    for (bool last_end : {true, false}) {
      SCOPED_TRACE(std::string(end[0] == '\n' ? "LF" : "CR LF") + (last_end ? "" : ", no final end"));
      EXPECT_EQ(ParseKxdef(TextFile(kx, end, last_end)), kx_expected);
      EXPECT_EQ(ParseDorinfo(TextFile(dor, end, last_end)), dor_expected);
      EXPECT_EQ(ParseGt(TextFile(gt, end, last_end), "COM1"), gt_expected);
    }
  }
}

TEST(TextDropFileTest, LongTextsAreCut) {
  const std::string long_name(100000, 'N');
  EXPECT_EQ(ParseKxdef(long_name + "\nLocal\n60\n").caller_name.size(), kMaxDropTextLength);
  EXPECT_EQ(ParseKxdef("X\n" + long_name + "\n60\n").speed_text.size(), kMaxDropTextLength);
  const DropFile dor = ParseDorinfo(TextFile(DorinfoLines("COM1", long_name, "30"), "\n"));
  EXPECT_EQ(dor.speed_text, "NNNNN");
  const DropFile gt = ParseGt("1 " + long_name + " DOE PW 2400 X Y 45 Z", "COM1");
  EXPECT_EQ(gt.caller_name.size(), kMaxDropTextLength);
  EXPECT_EQ(gt.time_allowed, 2580);
}

// ---------------------------------------------------------------- files

class DropFileFolderTest : public ::testing::Test {
 protected:
  DropFileFolderTest() : path_(testing::MakeTempFolder("kx-drop-")), folder_(store::Folder::Open(path_)) {}
  ~DropFileFolderTest() override { std::filesystem::remove_all(path_); }

  void Write(const std::string& name, std::string_view bytes) const {
    std::ofstream out(path_ + "/" + name, std::ios::binary);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  }
  void Write(const std::string& name, const Bytes& bytes) const {
    Write(name, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
  }
  DropFile Read(std::string_view type, std::string_view command_line = "COM1", double now = 0) const {
    return ReadDropFileOf(type, folder_, command_line, now);
  }
  int ReadError(std::string_view type) const {
    return ErrorCodeOfCall([&] { Read(type); });
  }

  std::string path_;
  store::Folder folder_;
};

TEST_F(DropFileFolderTest, EachTypeReadsItsOwnFile) {
  Write("pcboard.sys", Pcb14Record(" 2400", "PCB FOURTEEN", 30));
  EXPECT_EQ(Read("PCB14").caller_name, "PCB FOURTEEN" + std::string(12, ' '));
  Write("pcboard.sys", Pcb12Record("1920", "PCB TWELVE", 85800, 3600));
  EXPECT_EQ(Read("PCB12", "COM1", 600), (DropFile{"PCB TWELVE" + std::string(17, ' '), "1920", 2280, false}));
  Write("gtuser.bbs", "1 GT USER PW 2400 X Y 45 Z\r\n");
  EXPECT_EQ(Read("GT   ", "COM1 REM"), (DropFile{"GT USER", "Local", 2580, true}));
  Write("dorinfo1.def", TextFile(DorinfoLines("COM0", "0", "30"), "\n"));
  EXPECT_EQ(Read("DORIN").caller_name, "JOHN DOE");
  Write("kx.def", "KX USER\nLocal\n60\n");
  EXPECT_EQ(Read("KXDEF"), (DropFile{"KX USER", "Local", 60, true}));
  // Any other type reads pcboard.sys as PCBoard 12.
  for (const char* type : {"", "GT", "kxdef", "XYZZY", "PCB13"}) {
    SCOPED_TRACE(type);
    EXPECT_EQ(Read(type, "COM1", 600).caller_name, "PCB TWELVE" + std::string(17, ' '));
  }
}

TEST_F(DropFileFolderTest, MissingFileIsFileNotFound) {
  for (const char* type : {"PCB12", "PCB14", "GT   ", "DORIN", "KXDEF", "OTHER"}) {
    SCOPED_TRACE(type);
    EXPECT_EQ(ReadError(type), kFileNotFound);
  }
  // A name in mixed case is another file.
  Write("Kx.Def", "KX USER\nLocal\n60\n");
  EXPECT_EQ(ReadError("KXDEF"), kFileNotFound);
}

TEST_F(DropFileFolderTest, EveryDropFileIsFoundUnderItsUpperCaseName) {
  struct Case {
    const char* type;
    const char* file;
    std::string contents;
    const char* name;
  };
  const Case cases[] = {
      {"DORIN", "DORINFO1.DEF", "A\nB\nC\nCOM1\n2400\nX\nUPPER\nCASE\nX\nX\nX\n30\n", "UPPER CASE"},
      {"KXDEF", "KX.DEF", "UPPER KX\n2400\n60\n", "UPPER KX"},
      {"GT   ", "GTUSER.BBS", "1 UPPER GT 3 2400 6 7 30 9\n", "UPPER GT"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    Write(c.file, c.contents);
    EXPECT_EQ(Read(c.type).caller_name, c.name);
  }
  Bytes record = Pcb14Record(" 2400", "UPPER PCB", 30);
  Write("PCBOARD.SYS", record);
  EXPECT_EQ(Read("PCB14").caller_name, "UPPER PCB" + std::string(15, ' '));
  // Both present: the lower-case name is the one read.
  Write("kx.def", "LOWER KX\n2400\n60\n");
  EXPECT_EQ(Read("KXDEF").caller_name, "LOWER KX");
}

TEST_F(DropFileFolderTest, ShortAndOddFilesEndInClearErrors) {
  Write("pcboard.sys", Bytes(127, ' '));
  EXPECT_EQ(ReadError("PCB12"), kPastEndOfFile);
  EXPECT_EQ(ReadError("PCB14"), kPastEndOfFile);
  Write("kx.def", "");
  EXPECT_EQ(ReadError("KXDEF"), kPastEndOfFile);
  Write("gtuser.bbs", "1 JOHN DOE\n");
  EXPECT_EQ(ReadError("GT   "), kIllegalFunctionCall);
  // A folder or a FIFO where the drop file should be: an error, never a wait.
  ASSERT_EQ(::mkdir((path_ + "/dorinfo1.def").c_str(), 0755), 0);
  EXPECT_EQ(ReadError("DORIN"), kFileAccess);
  ::unlink((path_ + "/kx.def").c_str());
  ASSERT_EQ(::mkfifo((path_ + "/kx.def").c_str(), 0644), 0);
  EXPECT_EQ(ReadError("KXDEF"), kFileAccess);
}

TEST_F(DropFileFolderTest, UnreadableFileIsPermissionDenied) {
  if (::geteuid() == 0) GTEST_SKIP() << "root reads every file";
  Write("kx.def", "KX USER\nLocal\n60\n");
  ASSERT_EQ(::chmod((path_ + "/kx.def").c_str(), 0), 0);
  EXPECT_EQ(ReadError("KXDEF"), kPermissionDenied);
}

TEST_F(DropFileFolderTest, OnlyTheFirst64KiBAreRead) {
  // Lines wholly within the first 64 KiB read as usual, however much follows.
  std::string text = "KX USER\nLocal\n60\n";
  text.append(4 * 1024 * 1024, 'x');
  Write("kx.def", text);
  EXPECT_EQ(Read("KXDEF"), (DropFile{"KX USER", "Local", 60, true}));
  // A line the reader needs that starts beyond them: the file reads as too short.
  Write("kx.def", std::string(kMaxDropFileBytes, 'N') + "\nLocal\n60\n");
  EXPECT_EQ(ReadError("KXDEF"), kPastEndOfFile);
}

}  // namespace
}  // namespace kx::door
