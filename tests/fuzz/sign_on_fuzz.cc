// libFuzzer target for a whole call on a damaged galaxy. The input is a list
// of mutations of the test kit's small galaxy (10 sectors, 5 slots, the caller
// in slot 1 in sector 1): counts in kx50info, whole numbers and sector numbers
// in any record, occupant slots, connection entries, MBF singles up to the
// largest the format holds, names and passwords with control bytes, files cut
// short or grown. Then the caller signs on in-process and plays a few keys
// (the status screen, a move, Info, Quit), the call hung up after a bound on
// its waits. Whatever the files hold, the call must end with status 0 or 1 (a
// run-time error through the trap), never crash, hang or read out of range,
// and the sysop's screen must show every byte as a glyph of its own.
// Built by tools/fuzz.sh (cmake -DKX_FUZZ=ON).
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <span>
#include <string>
#include <vector>

#include "door/cp437.h"
#include "game/call.h"
#include "kxsetup/check.h"
#include "store/numbers.h"
#include "store/records.h"
#include "tests/call_harness.h"
#include "tests/game_folder.h"

namespace {

using kx::testing::CallWorld;
using kx::testing::GameFolder;

void Require(bool ok, const std::string& what) {
  if (!ok) {
    std::fprintf(stderr, "sign_on_fuzz: %s\n", what.c_str());
    std::abort();
  }
}

// A text for a UTF-8 terminal: no C0, DEL or C1 character, no malformed byte.
void RequireNoControls(std::string_view text, const char* what) {
  for (std::size_t i = 0; i < text.size();) {
    char32_t c = 0;
    Require(kx::door::NextUtf8Character(text, i, c) && !kx::door::IsControlCharacter(c),
            std::string(what) + " holds a raw control byte: " + std::string(text));
  }
}

// The galaxy's files, by record length, as the fuzzer mutates them.
struct GameFile {
  const char* name;
  std::size_t record_length;
};
constexpr GameFile kFiles[] = {
    {"kx50info", 62}, {"players.fil", 128}, {"galmap.fil", 108}, {"galcon.fil", 12}, {"lottery.fil", 34},
};
constexpr std::size_t kFileCount = std::size(kFiles);

// The positions (from 1) of the whole numbers and singles of each record type,
// so mutations land on fields rather than anywhere.
const std::vector<int> kIntFields[kFileCount] = {
    {53, 55, 63},  // kx50info by place in the file: players, sectors, record 2's maintenance day
    {61, 63, 81, 83, 85, 87, 89, 91, 93, 99, 101, 103, 105, 107, 109, 111, 113, 115, 117, 127},
    {1, 3, 5, 7, 9, 11, 13, 15, 17, 23, 25, 27, 29, 31, 33, 35, 37, 39, 41, 59, 61, 63,
     85, 87, 89, 91, 93, 95, 97, 99, 101, 103, 105, 107},
    {1, 3, 5, 7, 9, 11},
    {5},
};
const std::vector<int> kSingleFields[kFileCount] = {
    {}, {65, 69, 73, 77, 95, 119, 123}, {19, 43, 65, 69}, {}, {1, 31},
};
const std::vector<std::pair<int, int>> kTextFields[kFileCount] = {
    {{1, 24}, {25, 24}, {58, 5}}, {{1, 24}, {25, 24}}, {{47, 12}, {73, 12}}, {}, {{7, 24}},
};

// The galaxy as the test kit makes it, with the caller's record and the
// maintenance already run today; read once.
struct Pristine {
  GameFolder game;
  std::vector<std::string> bytes;
  kx::game::KxlibBinding kxlib = kx::game::KxlibBinding::LoadFrom(KXLIB_PATH);

  Pristine() {
    game.AddPlayer(1, "Fuzz Caller", "Fuzz Ship");
    kx::store::RecordFile info = kx::store::RecordFile::Open("kx50info", 62, kx::store::Access::kReadWrite,
                                                             game.folder());
    kx::store::MaintenanceRecord day = GameFolder::Maintenance();
    day.last_maintenance_day = kx::DayNumber(1, 2, 2025);  // the fake clock's day
    info.Write(2, day);
    info.Close();
    for (const GameFile& f : kFiles) bytes.push_back(kx::testing::ReadFile(game.File(f.name)));
  }
};

Pristine& World() {
  static Pristine pristine;  // its folder removed when the process ends
  return pristine;
}

// Reads the input a byte at a time; 0 once it is used up.
struct Bytes {
  std::span<const uint8_t> data;
  std::size_t at = 0;
  bool more() const { return at < data.size(); }
  uint8_t next() { return at < data.size() ? data[at++] : 0; }
  int16_t next16() {
    const int lo = next();
    return static_cast<int16_t>(static_cast<uint16_t>(lo | (next() << 8)));
  }
};

// An interesting 16-bit value: small ones (sector and slot numbers, counts
// near the galaxy's) far more often than any other.
int16_t Value16(Bytes& in) {
  const uint8_t how = in.next();
  switch (how % 4) {
    case 0: return static_cast<int16_t>(static_cast<int8_t>(in.next()));
    case 1: return static_cast<int16_t>(in.next() % 14 - 1);  // -1 .. 12
    case 2: return in.next16();
    default: {
      static constexpr int16_t kEdges[] = {0, -1, 1, 32767, -32768, 11, 10, 5, 6, 12, 13, 20001, -20006, 1000};
      return kEdges[in.next() % std::size(kEdges)];
    }
  }
}

// Four bytes of an MBF single: the largest magnitude, zero, a tiny one, a
// denormal-looking one or any bytes.
std::array<uint8_t, 4> Single(Bytes& in) {
  const uint8_t how = in.next() % 5;
  const uint8_t sign = in.next() & 0x80;
  switch (how) {
    case 0: return {0xFF, 0xFF, static_cast<uint8_t>(0x7F | sign), 0xFF};  // about 1.7e38
    case 1: return {0, 0, sign, 0};
    case 2: return {in.next(), in.next(), static_cast<uint8_t>(in.next() | sign), 1};
    case 3: return {in.next(), 0, 0, 0};  // exponent 0 with a mantissa
    default: return {in.next(), in.next(), in.next(), in.next()};
  }
}

void Put(std::string& file, std::size_t pos, std::span<const uint8_t> bytes) {
  for (std::size_t i = 0; i < bytes.size() && pos + i < file.size(); ++i) file[pos + i] = static_cast<char>(bytes[i]);
}

// Applies the input's mutations to copies of the files; returns them and
// whether the maintenance is to run first.
std::vector<std::string> Mutate(Bytes& in, bool& maintenance) {
  std::vector<std::string> files = World().bytes;
  maintenance = false;
  for (int n = 0; in.more() && n < 64; ++n) {
    const uint8_t op = in.next();
    const std::size_t f = in.next() % kFileCount;
    std::string& file = files[f];
    const std::size_t length = kFiles[f].record_length;
    const std::size_t records = std::max<std::size_t>(1, file.size() / length);
    const std::size_t base = (in.next() % records) * length;  // the record's first byte, from 0
    switch (op % 8) {
      case 0: {  // a whole number of the record
        const auto& fields = kIntFields[f];
        const int pos = fields[in.next() % fields.size()];
        const int16_t v = Value16(in);
        const uint8_t b[2] = {static_cast<uint8_t>(v & 0xFF), static_cast<uint8_t>((v >> 8) & 0xFF)};
        Put(file, f == 0 ? static_cast<std::size_t>(pos - 1) : base + static_cast<std::size_t>(pos - 1), b);
        break;
      }
      case 1: {  // a single of the record
        const auto& fields = kSingleFields[f];
        if (fields.empty()) break;
        const int pos = fields[in.next() % fields.size()];
        Put(file, base + static_cast<std::size_t>(pos - 1), Single(in));
        break;
      }
      case 2: {  // control bytes (or any byte) in a name, password or type
        const auto& fields = kTextFields[f];
        if (fields.empty()) break;
        const auto [pos, width] = fields[in.next() % fields.size()];
        const std::size_t at = static_cast<std::size_t>(pos - 1 + in.next() % width);
        const uint8_t b = in.next();
        const uint8_t run[3] = {static_cast<uint8_t>(b < 0x80 ? b % 32 : b), static_cast<uint8_t>(b % 32), b};
        Put(file, base + at, std::span(run, 1 + in.next() % 3));
        break;
      }
      case 3: {  // the file cut short or grown by bytes or records
        const int16_t delta = Value16(in);
        const long grown = static_cast<long>(file.size()) + (in.next() & 1 ? delta * static_cast<long>(length) : delta);
        file.resize(static_cast<std::size_t>(std::clamp(grown, 0L, 8192L)), ' ');
        break;
      }
      case 4: {  // one occupant place of a sector
        std::string& map = files[2];
        const std::size_t s = in.next() % 10;
        const std::size_t place = in.next() % 12;
        const int16_t v = Value16(in);
        const uint8_t b[2] = {static_cast<uint8_t>(v & 0xFF), static_cast<uint8_t>((v >> 8) & 0xFF)};
        Put(map, s * 108 + 84 + place * 2, b);
        break;
      }
      case 5: {  // one connection entry
        std::string& con = files[3];
        const std::size_t s = in.next() % 10;
        const std::size_t j = in.next() % 6;
        const int16_t v = Value16(in);
        const uint8_t b[2] = {static_cast<uint8_t>(v & 0xFF), static_cast<uint8_t>((v >> 8) & 0xFF)};
        Put(con, s * 12 + j * 2, b);
        break;
      }
      case 6: {  // any byte anywhere
        if (file.empty()) break;
        const std::size_t at = static_cast<std::size_t>(static_cast<uint16_t>(in.next16())) % file.size();
        const uint8_t b = in.next();
        Put(file, at, std::span(&b, 1));
        break;
      }
      default:  // the day's maintenance runs first, on the damaged files
        maintenance = true;
        break;
    }
  }
  return files;
}

// The door's wait, ended by a hang-up once the call has waited bound times,
// so a call that keeps asking cannot run on.
class BoundedWaiter : public kx::door::Waiter {
 public:
  BoundedWaiter(CallWorld& world, int bound) : world_(world), bound_(bound) {}
  void Wait(const kx::door::Line* line, const kx::door::Console& console, double max_seconds) override {
    if (++waits_ > bound_) world_.caller.carrier = false;
    world_.script.Wait(line, console, max_seconds);
  }

 private:
  CallWorld& world_;
  int bound_;
  int waits_ = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  Pristine& world = World();
  Bytes in{std::span(data, size)};
  bool maintenance = false;
  const std::vector<std::string> files = Mutate(in, maintenance);
  for (std::size_t f = 0; f < kFileCount; ++f) {
    std::ofstream(world.game.File(kFiles[f].name), std::ios::binary | std::ios::trunc) << files[f];
  }
  if (maintenance && files[0].size() >= 64) {
    // A day number before today in record 2, so the first call runs it.
    std::fstream info(world.game.File("kx50info"), std::ios::binary | std::ios::in | std::ios::out);
    info.seekp(62);
    info.write("\0\0", 2);
  }
  unlink(world.game.File("kx50.ERR").c_str());
  const bool local = size % 2 == 1;
  std::ofstream(world.game.File("kx.def"), std::ios::trunc) << "Fuzz Caller\n" << (local ? "Local" : "9600") << "\n3600\n";

  CallWorld call{&world.game.folder()};
  // Sign-on, the status screen (D), a move to sector 2, Info, Quit.
  for (const char* keys : {"\r", "\r", "D\r", "\r", "M\r", "2\r", "\r", "\r", "I\r", "\r", "\r", "Q\r", "Y\r", "\r"}) {
    call.Type(keys);
  }
  call.HangUp();
  BoundedWaiter waiter(call, 200);
  kx::door::Seams seams = call.seams();
  // Every other input a local call with kx50's line on standard input/output,
  // where the error trap's lines also go to standard error.
  seams.local_call_on_line = local;
  seams.waiter = &waiter;
  const int status = kx::game::RunCall(seams, world.kxlib, "COM1");
  Require(status == 0 || status == 1, "the call ended with status " + std::to_string(status));
  // SIGN_ON_FUZZ_SHOW=1: what the caller was sent and how the call ended, to
  // see what an input does.
  if (std::getenv("SIGN_ON_FUZZ_SHOW")) {
    std::fwrite(call.caller.bytes.data(), 1, call.caller.bytes.size(), stdout);
    std::fprintf(stderr, "sign_on_fuzz: status %d, %s\n", status,
                 kx::door::EscapedControls(kx::testing::ReadFile(world.game.File("kx50.ERR"))).c_str());
  }

  if (size == 0) {
    // The galaxy as made: the whole script is played to the end.
    Require(status == 0 && call.caller.bytes.find("Thanks for playing") != std::string::npos,
            "the unharmed galaxy does not play the script to its end");
  }

  // The sysop's screen, drawn as the terminal console draws it (each byte as
  // its PC character set glyph), holds no control character, whatever the
  // files put on it.
  for (int r = 1; r <= kx::door::MemoryConsole::kRows; ++r) {
    std::string drawn;
    for (const char byte : call.console.RowText(r)) {
      kx::door::AppendUtf8(drawn, kx::door::Cp437ToUnicode(static_cast<uint8_t>(byte)));
    }
    RequireNoControls(drawn, "the sysop's screen");
  }
  // What the error trap leaves for the sysop's terminal, escaped as kx50
  // writes it to standard error, holds no control character.
  for (const std::vector<std::string>* texts : {&call.reports, &call.sysop_notes}) {
    for (const std::string& text : *texts) RequireNoControls(kx::door::EscapedControls(text), "an error line");
  }
  // The set-up tool's check reads the damaged folder without throwing, and
  // its findings show every name escaped.
  const kx::setup::CheckReport report = kx::setup::CheckGameFolder(world.game.path(), kx::DayNumber(1, 2, 2025));
  for (const kx::setup::Finding& finding : report.findings) RequireNoControls(finding.text, "a finding");
  return 0;
}
