// The record layouts of the game's files.
#include "store/records.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include "store/random.h"

namespace kx::store {
namespace {

// Walks a record's field list and notes which bytes each field covers and
// where the singles lie.
struct Coverage {
  // Both vectors belong to the caller and must outlive the walk. uses holds one counter for each
  // byte of the record.
  std::vector<int>* uses;
  std::vector<int>* singles;
  // Positions count from 1, so Mark(61, 2) raises the counters at indexes 60 and 61. It can be
  // const because it changes only the vectors behind the pointers.
  void Mark(int pos, int width) const {
    for (int i = 0; i < width; ++i) {
      const int at = pos - 1 + i;
      if (at >= 0 && at < static_cast<int>(uses->size())) ++(*uses)[static_cast<std::size_t>(at)];
      else ++(*uses)[0];  // outside the record: counts as a double use
    }
  }
  void Int(int pos, const int16_t&) const { Mark(pos, 2); }
  void Single(int pos, const float&) const {
    Mark(pos, 4);
    singles->push_back(pos);
  }
  void Text(int pos, int n, const std::string&) const { Mark(pos, n); }
  // The width comes from the field's own array type, so an array too long or too short for its
  // place shows up as an overlap or a gap.
  template <std::size_t N>
  void Raw(int pos, const std::array<uint8_t, N>&) const { Mark(pos, static_cast<int>(N)); }
  // Two bytes for each entry: four entries at position 83 cover bytes 83 to 90.
  template <std::size_t N>
  void Ints(int pos, const Table<int16_t, N>&) const { Mark(pos, 2 * static_cast<int>(N)); }
};

// Runs the same field list over a default record just to collect positions, so the tests keep no
// second list of where the singles lie.
template <class R>
std::vector<int> SinglesOf() {
  std::vector<int> uses(R::kLength, 0), singles;
  const R record;
  R::Fields(Coverage{&uses, &singles}, record);
  return singles;
}

// A count of 0 means a gap between fields and 2 or more an overlap, and both fail. The failure
// names the byte counted from 1, as the layout does.
template <class R>
void ExpectEveryByteCoveredOnce() {
  std::vector<int> uses(R::kLength, 0), singles;
  const R record;
  R::Fields(Coverage{&uses, &singles}, record);
  for (int i = 0; i < R::kLength; ++i) EXPECT_EQ(uses[static_cast<std::size_t>(i)], 1) << "byte " << i + 1;
}

// Random bytes, with each single made one the file can hold exactly
// (exponent byte 0 only with zero mantissa; exponents 1 and 2 avoided).
template <class R>
std::array<uint8_t, R::kLength> RandomRecordBytes(Random& random) {
  std::array<uint8_t, R::kLength> bytes;
  for (auto& b : bytes) b = static_cast<uint8_t>(random.Next());
  for (int pos : SinglesOf<R>()) {
    // The exponent is the last of the single's four bytes. With pos counted from 1 the bytes lie
    // at indexes pos - 1 to pos + 2, so a single at 65 has its exponent at index 67.
    uint8_t& exponent = bytes[static_cast<std::size_t>(pos + 2)];
    if (exponent < 3) {
      exponent = 0;
      bytes[static_cast<std::size_t>(pos - 1)] = bytes[static_cast<std::size_t>(pos)] =
          bytes[static_cast<std::size_t>(pos + 1)] = 0;
    }
  }
  return bytes;
}

template <class R>
void ExpectRoundTripsByteForByte() {
  // The fixed seed makes a failing record come up again on each run.
  Random random(7);
  for (int i = 0; i < 2000; ++i) {
    const auto bytes = RandomRecordBytes<R>(random);
    // Starting from bytes and not from a record also covers text made of arbitrary bytes. ASSERT
    // leaves this helper at the first mismatch.
    ASSERT_EQ(Encode(Decode<R>(bytes)), bytes);
  }
}

template <class R>
class RecordLayout : public ::testing::Test {};
using RecordTypes = ::testing::Types<ConfigRecord, MaintenanceRecord, PlayerRecord, SectorRecord,
                                     ConnectionRecord, LotteryRecord>;
// Each TYPED_TEST below runs once for each record type in the list; a new layout gets both checks
// by being added there.
TYPED_TEST_SUITE(RecordLayout, RecordTypes);

TYPED_TEST(RecordLayout, EveryByteBelongsToExactlyOneField) { ExpectEveryByteCoveredOnce<TypeParam>(); }

TYPED_TEST(RecordLayout, ReadAndWrittenBackByteForByte) { ExpectRoundTripsByteForByte<TypeParam>(); }

// The lengths are written out here because the typed tests take theirs from kLength and would
// still pass if a length and its fields changed together.
TEST(RecordLayout, LengthsOfTheFiles) {
  EXPECT_EQ(ConfigRecord::kLength, 62);
  EXPECT_EQ(MaintenanceRecord::kLength, 62);
  EXPECT_EQ(PlayerRecord::kLength, 128);
  EXPECT_EQ(SectorRecord::kLength, 108);
  EXPECT_EQ(ConnectionRecord::kLength, 12);
  EXPECT_EQ(LotteryRecord::kLength, 34);
}

// Bytes placed by hand at the positions of the file layout, then decoded.
template <std::size_t N>
void PutInt(std::array<uint8_t, N>& b, int pos, int16_t v) { EncodeInt(v, &b[static_cast<std::size_t>(pos - 1)]); }
template <std::size_t N>
void PutSingle(std::array<uint8_t, N>& b, int pos, float v) { EncodeSingle(v, &b[static_cast<std::size_t>(pos - 1)]); }
// Writes just the characters of t, with no padding: the bytes after them keep what the array held.
// at() throws if the text runs past the end of the record.
template <std::size_t N>
void PutText(std::array<uint8_t, N>& b, int pos, const std::string& t) {
  for (std::size_t i = 0; i < t.size(); ++i) b.at(static_cast<std::size_t>(pos - 1) + i) = static_cast<uint8_t>(t[i]);
}

TEST(PlayerRecord, FieldsSitWhereTheFileHasThem) {
  std::array<uint8_t, 128> b;
  // The blanks supply the padding that PutText leaves out, so the 9 characters at byte 1 read back
  // as a name of 24.
  b.fill(' ');
  PutText(b, 1, "Ann Smith");
  PutText(b, 25, "Starling");
  PutText(b, 49, "reserved-12!");
  PutInt(b, 61, 3);       PutInt(b, 63, 417);
  PutSingle(b, 65, 100.75f); PutSingle(b, 69, 5100); PutSingle(b, 73, -6); PutSingle(b, 77, -153.7f);
  PutInt(b, 81, 30);
  for (int g = 0; g < 4; ++g) PutInt(b, 83 + 2 * g, static_cast<int16_t>(g + 1));
  PutInt(b, 91, 9);       PutInt(b, 93, 5);       PutSingle(b, 95, 12.5f);
  // Entry k of the equipment, at byte 97 + 2k, holds -k, so a value read back tells which entry an
  // index names.
  for (int e = 0; e < 7; ++e) PutInt(b, 99 + 2 * e, static_cast<int16_t>(-(e + 1)));
  PutInt(b, 113, 20);     PutInt(b, 115, 416);    PutInt(b, 117, 4);
  PutSingle(b, 119, 2); PutSingle(b, 123, 250); PutInt(b, 127, 99);

  const PlayerRecord r = Decode<PlayerRecord>(b);
  EXPECT_EQ(r.player_name, "Ann Smith               ");
  EXPECT_EQ(r.ship_name, "Starling                ");
  EXPECT_EQ(std::string(r.reserved_49.begin(), r.reserved_49.end()), "reserved-12!");
  EXPECT_EQ(r.ship_class, 3);
  EXPECT_EQ(r.sector, 417);
  EXPECT_EQ(r.fuel, 100.75f);
  EXPECT_EQ(r.gold, 5100);
  EXPECT_EQ(r.fighters, -6);
  EXPECT_EQ(r.armor, -153.7f);
  EXPECT_EQ(r.holds, 30);
  EXPECT_EQ(r.cargo.items, (std::array<int16_t, 4>{1, 2, 3, 4}));
  EXPECT_EQ(r.mines, 9);
  EXPECT_EQ(r.hull_colour, 5);
  EXPECT_EQ(r.laser_shield, 12.5f);
  EXPECT_EQ(r.equipment(scanner_level), -1);
  EXPECT_EQ(r.equipment(cloak_state), -6);
  EXPECT_EQ(r.equipment(laser_class), -7);
  EXPECT_EQ(r.unused_113, 20);
  EXPECT_EQ(r.previous_sector, 416);
  EXPECT_EQ(r.kills, 4);
  EXPECT_EQ(r.rebel_strength, 2);
  EXPECT_EQ(r.imperial_berserkers, 250);
  EXPECT_EQ(r.cruiser_sector, 99);
  EXPECT_FALSE(r.IsFree());
  EXPECT_EQ(Encode(r), b);
}

TEST(SectorRecord, FieldsSitWhereTheFileHasThem) {
  std::array<uint8_t, 108> b{};
  PutInt(b, 1, 2);
  // Each table gets its own tens, so swapped tables or swapped entries would show.
  for (int g = 0; g < 4; ++g) {
    PutInt(b, 3 + 2 * g, static_cast<int16_t>(10 + g));
    PutInt(b, 11 + 2 * g, static_cast<int16_t>(20 + g));
    PutInt(b, 25 + 2 * g, static_cast<int16_t>(30 + g));
    PutInt(b, 33 + 2 * g, static_cast<int16_t>(40 + g));
  }
  PutSingle(b, 19, 1500); PutInt(b, 23, 3); PutInt(b, 41, 4); PutSingle(b, 43, 750.5f);
  PutText(b, 47, "none        "); PutInt(b, 59, 2); PutInt(b, 61, 6); PutInt(b, 63, 1);
  PutSingle(b, 65, -300); PutSingle(b, 69, 42); PutText(b, 73, "open sesame ");
  // k = 11 writes at byte 107, the last two bytes of the record: occupants(12).
  for (int k = 0; k < 12; ++k) PutInt(b, 85 + 2 * k, static_cast<int16_t>(k == 11 ? 5 : 0));

  const SectorRecord r = Decode<SectorRecord>(b);
  EXPECT_EQ(r.planet_owner, 2);
  EXPECT_EQ(r.planet_production.items, (std::array<int16_t, 4>{10, 11, 12, 13}));
  EXPECT_EQ(r.planet_goods.items, (std::array<int16_t, 4>{20, 21, 22, 23}));
  EXPECT_EQ(r.colony_defence, 1500);
  EXPECT_EQ(r.port_class, 3);
  EXPECT_EQ(r.port_restock.items, (std::array<int16_t, 4>{30, 31, 32, 33}));
  EXPECT_EQ(r.port_goods.items, (std::array<int16_t, 4>{40, 41, 42, 43}));
  EXPECT_EQ(r.fighter_owner, 4);
  EXPECT_EQ(r.fighter_count, 750.5f);
  EXPECT_EQ(r.fighter_password, "none        ");
  EXPECT_EQ(r.attack_pattern, 2);
  EXPECT_EQ(r.sector_mines, 6);
  EXPECT_EQ(r.stasis_owner, 1);
  EXPECT_EQ(r.stasis_fuel, -300);
  EXPECT_EQ(r.stasis_gold, 42);
  EXPECT_EQ(r.stasis_password, "open sesame ");
  EXPECT_EQ(r.occupants(12), 5);
  EXPECT_EQ(r.occupants(1), 0);
}

TEST(ConfigRecord, ReservedBytesSurviveAndCountsSitInPlace) {
  std::array<uint8_t, 62> b;
  // Each byte starts with a different value, 0xA0 to 0xDD, so a reserved byte that moved or was
  // blanked would show.
  for (std::size_t i = 0; i < b.size(); ++i) b[i] = static_cast<uint8_t>(0xA0 + i);
  PutText(b, 1, "The Void BBS");
  PutInt(b, 53, 200);
  PutInt(b, 55, 1000);
  PutText(b, 58, "GT   ");
  ConfigRecord c = Decode<ConfigRecord>(b);
  EXPECT_EQ(c.max_players, 200);
  EXPECT_EQ(c.sector_count, 1000);
  EXPECT_EQ(c.bbs_type, "GT   ");
  EXPECT_EQ(c.reserved_49, (std::array<uint8_t, 4>{0xA0 + 48, 0xA0 + 49, 0xA0 + 50, 0xA0 + 51}));
  EXPECT_EQ(c.reserved_57[0], 0xA0 + 56);
  c.bbs_type = "KXDEF";
  auto out = Encode(c);
  PutText(b, 58, "KXDEF");
  EXPECT_EQ(out, b);  // only the type changed
}

TEST(LotteryRecord, FieldsSitWhereTheFileHasThem) {
  std::array<uint8_t, 34> b{};
  PutSingle(b, 1, 50000); PutInt(b, 5, 999); PutText(b, 7, "Bo Peep                 "); PutSingle(b, 31, 61250);
  const LotteryRecord r = Decode<LotteryRecord>(b);
  EXPECT_EQ(r.jackpot, 50000);
  EXPECT_EQ(r.winning_number, 999);
  EXPECT_EQ(r.last_winner, "Bo Peep                 ");
  EXPECT_EQ(r.last_win, 61250);
}

TEST(NewPlayerRecord, StartingValuesWithBlanksInBytes97And98) {
  std::array<uint8_t, 12> reserved;
  for (std::size_t i = 0; i < reserved.size(); ++i) reserved[i] = static_cast<uint8_t>(0xF0 + i);
  const PlayerRecord r = NewPlayerRecord("Ann", "Starling", reserved, 7);
  const auto b = Encode(r);
  EXPECT_EQ(std::string(b.begin(), b.begin() + 48), "Ann                     Starling                ");
  EXPECT_TRUE(std::equal(reserved.begin(), reserved.end(), b.begin() + 48));
  // In these singles the low mantissa byte comes first and the exponent last, biased by 128. For
  // fuel, 0x90 - 0x80 gives 2 to the 16th; the mantissa 0x435000 with its hidden top bit is
  // 0xC35000, a fraction of about 0.7629, and the product is 50000.
  const std::array<uint8_t, 68> expected_61_on = {
      1, 0,  1, 0,                     // ship_class 1, sector 1
      0x00, 0x50, 0x43, 0x90,          // fuel 50000
      0x00, 0x60, 0x1F, 0x8D,          // gold 5100
      0x00, 0x00, 0x48, 0x87,          // fighters 100
      0, 0, 0, 0,                      // armor 0
      30, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,  // holds 30, cargo, mines
      0, 0, 0, 0, 0x20, 0x20,          // hull_colour 0, then 0 0 and two blanks
      0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,  // equipment
      20, 0, 1, 0, 7, 0,               // bytes 113-114 = 20, previous_sector 1, kills kept
      0, 0, 0, 0, 0, 0, 0, 0, 0, 0};   // rebel_strength, imperial_berserkers, cruiser_sector
  EXPECT_TRUE(std::equal(expected_61_on.begin(), expected_61_on.end(), b.begin() + 60));
  // The two blanks fall in the upper half of laser_shield: exponent byte 0x20 gives about 7.9e-30,
  // not 0, so the test rounds down.
  EXPECT_EQ(std::floor(Decode<PlayerRecord>(b).laser_shield), 0);
  EXPECT_EQ(Encode(Decode<PlayerRecord>(b)), b);
}

TEST(PlayerRecord, FreeSlotIsKnownByItsFirstByteOnly) {
  PlayerRecord r;
  r.player_name = FixedText("*", 24);
  EXPECT_TRUE(r.IsFree());
  r.player_name = FixedText(" *", 24);
  EXPECT_FALSE(r.IsFree());
  r.player_name = FixedText("*Ann", 24);
  EXPECT_TRUE(r.IsFree());
}

// Both ends are tried: 1 and 4 are the first and last entries, 0 and 5 the nearest indexes
// outside.
TEST(Table, IndexesFromOneAndRefusesOthers) {
  Table<int16_t, 4> t;
  t(1) = 5;
  t(4) = 9;
  EXPECT_EQ(t.items[0], 5);
  EXPECT_EQ(t.items[3], 9);
  EXPECT_THROW(t(0), RunError);
  EXPECT_THROW(t(5), RunError);
}

}  // namespace
}  // namespace kx::store
