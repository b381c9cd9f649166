// libFuzzer target for every decoder of the game's files. The first byte of
// an input picks what the rest is read as:
//   0-5  one record of kx50info (configuration, maintenance), players.fil,
//        galmap.fil, galcon.fil or lottery.fil, through the one field codec;
//   6    MBF singles, and IEEE floats (NaN, infinities, subnormals) encoded;
//   7    a fixed text cut or padded to a width the input gives;
//   8    galcon.fil as a file, loaded as a connection table of a sector count
//        the input gives;
//   9    kx50info as a file, read through the configuration check.
// A decoder may refuse a file only with a run-time error; whatever it returns
// must be finite, of its fixed width, and come back unchanged through the
// encoder. Built by tools/fuzz.sh (cmake -DKX_FUZZ=ON).
#include <sys/mman.h>
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <span>
#include <string>
#include <vector>

#include "store/codec.h"
#include "store/game_files.h"
#include "store/record_file.h"
#include "store/records.h"
#include "store/run_error.h"

namespace {

using namespace kx::store;

void Require(bool ok, const char* what) {
  if (!ok) {
    std::fprintf(stderr, "records_fuzz: %s\n", what);
    std::abort();
  }
}

// Checks every single of a record is finite: the format has no NaN or infinity.
struct FiniteCheck {
  std::span<const uint8_t> bytes;
  void Int(int, const int16_t&) const {}
  void Single(int, const float& v) const { Require(std::isfinite(v), "a decoded single is not finite"); }
  void Text(int, int n, const std::string& v) const {
    Require(v.size() == static_cast<std::size_t>(n), "a decoded text is not of its width");
  }
  template <std::size_t N>
  void Raw(int, const std::array<uint8_t, N>&) const {}
  template <std::size_t N>
  void Ints(int, const kx::Table<int16_t, N>&) const {}
};

// Decodes one record from the front of data (padded with blanks when short),
// checks its fields, and checks that encoding is a fixed point after one round:
// Decode(Encode(r)) == r and Encode(Decode(Encode(r))) == Encode(r).
template <class R>
void OneRecord(std::span<const uint8_t> data) {
  std::array<uint8_t, R::kLength> bytes;
  bytes.fill(0x20);
  std::memcpy(bytes.data(), data.data(), std::min(data.size(), bytes.size()));
  const R first = Decode<R>(bytes);
  R::Fields(FiniteCheck{bytes}, first);
  const auto encoded = Encode(first);
  const R second = Decode<R>(encoded);
  Require(second == first, "a record does not decode to itself after encoding");
  Require(Encode(second) == encoded, "a record's encoding is not stable");
}

// Every 4 bytes as an MBF single and as an IEEE float's bits.
void Singles(std::span<const uint8_t> data) {
  for (std::size_t i = 0; i + 4 <= data.size(); i += 4) {
    const float mbf = DecodeSingle(data.data() + i);
    Require(std::isfinite(mbf), "an MBF single decodes to a value that is not finite");
    uint8_t back[4];
    EncodeSingle(mbf, back);
    Require(DecodeSingle(back) == mbf, "a decoded single does not encode back to itself");
    if (data[i + 3] >= 3) Require(std::memcmp(back, data.data() + i, 4) == 0, "a normal single's bytes change");

    float ieee;
    std::memcpy(&ieee, data.data() + i, 4);
    uint8_t out[4];
    EncodeSingle(ieee, out);
    const float read = DecodeSingle(out);
    Require(std::isfinite(read), "an encoded float reads back not finite");
    if (std::isnan(ieee)) {
      Require(read == 0.0f, "NaN is not written as 0");
    } else if (std::isinf(ieee) || std::fabs(ieee) > 1e38f) {
      Require(std::fabs(read) > 1e38f && std::signbit(read) == std::signbit(ieee),
              "a huge float is not written as the largest single of its sign");
    } else if (std::fabs(ieee) >= 0x1p-126f) {
      Require(read == ieee, "a normal float does not survive the format");
    } else {
      Require(std::fabs(read - ieee) <= 0x1p-128f, "a tiny float moves more than the format's step");
    }
  }
}

void Texts(std::span<const uint8_t> data) {
  if (data.empty()) return;
  const std::size_t n = data[0];
  const std::string_view value(reinterpret_cast<const char*>(data.data() + 1), data.size() - 1);
  const std::string text = FixedText(value, n);
  Require(text.size() == n, "a fixed text is not of its width");
  Require(text.compare(0, std::min(n, value.size()), value.substr(0, n)) == 0, "a fixed text changes its start");
  for (std::size_t i = value.size(); i < n; ++i) Require(text[i] == ' ', "a fixed text is not padded with blanks");
}

// The input as a file of the game, in memory.
int MemoryFile(std::span<const uint8_t> data) {
  const int fd = memfd_create("records_fuzz", MFD_CLOEXEC);
  Require(fd >= 0, "memfd_create failed");
  Require(data.empty() || write(fd, data.data(), data.size()) == static_cast<ssize_t>(data.size()),
          "write to the memory file failed");
  return fd;
}

bool AllowedFileError(int code) {
  return code == kx::kPastEndOfFile || code == kx::kBadRecordNumber || code == kx::kBadGameData;
}

void Connections(std::span<const uint8_t> data) {
  if (data.size() < 2) return;
  const int count = DecodeInt(data.data());
  const int fd = MemoryFile(data.subspan(2));
  try {
    const RecordFile galcon = RecordFile::Borrow(fd, ConnectionRecord::kLength, kConnectionFile);
    const std::vector<ConnectionRecord> table = LoadConnectionTable(galcon, count);
    Require(table.size() == static_cast<std::size_t>(count > 0 ? count : 0), "a table of another size than asked");
    Require(static_cast<int64_t>(count) * ConnectionRecord::kLength <= galcon.ByteSize(),
            "a table longer than its file");
    for (int s = 0; s < count; ++s) {
      Require(table[static_cast<std::size_t>(s)] ==
                  Decode<ConnectionRecord>(data.subspan(2 + static_cast<std::size_t>(s) * 12, 12)),
              "a connection record loaded other than its bytes");
    }
  } catch (const kx::RunError& e) {
    Require(AllowedFileError(e.code()), "a connection table refused with an unexpected code");
  }
  close(fd);
}

void Configuration(std::span<const uint8_t> data) {
  const int fd = MemoryFile(data);
  try {
    const RecordFile info = RecordFile::Borrow(fd, ConfigRecord::kLength, kInfoFile);
    const ConfigRecord config = ReadConfigRecord(info);
    Require(config.max_players >= 1 && config.sector_count >= 1, "a configuration with a count below 1 passed");
    Require(config.bbs_name.size() == 24 && config.sysop_name.size() == 24 && config.bbs_type.size() == 5,
            "configuration texts of another width");
  } catch (const kx::RunError& e) {
    Require(AllowedFileError(e.code()), "a configuration refused with an unexpected code");
    if (e.code() == kx::kBadGameData) {
      const auto config = Decode<ConfigRecord>(data.first(ConfigRecord::kLength));
      Require(config.max_players < 1 || config.sector_count < 1, "a good configuration refused");
    }
  }
  close(fd);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::span<const uint8_t> rest(data + 1, size - 1);
  switch (data[0] % 10) {
    case 0: OneRecord<ConfigRecord>(rest); break;
    case 1: OneRecord<MaintenanceRecord>(rest); break;
    case 2: OneRecord<PlayerRecord>(rest); break;
    case 3: OneRecord<SectorRecord>(rest); break;
    case 4: OneRecord<ConnectionRecord>(rest); break;
    case 5: OneRecord<LotteryRecord>(rest); break;
    case 6: Singles(rest); break;
    case 7: Texts(rest); break;
    case 8: Connections(rest); break;
    case 9: Configuration(rest); break;
  }
  return 0;
}
