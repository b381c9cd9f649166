// The number and text encodings of the record files.
#include "store/codec.h"

#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cfloat>
#include <cmath>
#include <limits>

#include "store/random.h"

namespace kx::store {
namespace {

using Bytes4 = std::array<uint8_t, 4>;

Bytes4 Mbf(float value) {
  Bytes4 b{};
  EncodeSingle(value, b.data());
  return b;
}

TEST(IntCodec, SixteenBitLittleEndianTwosComplement) {
  const std::pair<int16_t, std::array<uint8_t, 2>> cases[] = {
      {0, {0x00, 0x00}}, {1, {0x01, 0x00}},   {0x1234, {0x34, 0x12}},
      {-1, {0xFF, 0xFF}}, {32767, {0xFF, 0x7F}}, {-32768, {0x00, 0x80}},
  };
  for (const auto& [value, bytes] : cases) {
    std::array<uint8_t, 2> out{};
    EncodeInt(value, out.data());
    EXPECT_EQ(out, bytes) << value;
    EXPECT_EQ(DecodeInt(bytes.data()), value) << value;
  }
}

// Values and their bytes in the file, both ways.
TEST(SingleCodec, KnownValuesBothWays) {
  const std::pair<float, Bytes4> cases[] = {
      {100, {0x00, 0x00, 0x48, 0x87}},
      {1, {0x00, 0x00, 0x00, 0x81}},
      {-1, {0x00, 0x00, 0x80, 0x81}},
      {0.5f, {0x00, 0x00, 0x00, 0x80}},
      {-5, {0x00, 0x00, 0xA0, 0x83}},
      {50000, {0x00, 0x50, 0x43, 0x90}},
      {0.1f, {0xCD, 0xCC, 0x4C, 0x7D}},
      {-2.5e-6f, {0xAC, 0xC5, 0xA7, 0x6E}},
      {FLT_MIN, {0x00, 0x00, 0x00, 0x03}},            // smallest normal float
      {std::ldexp(1.0f, -128), {0x00, 0x00, 0x00, 0x01}},  // smallest the file holds
      {std::ldexp(1.0f, -127) * 1.5f, {0x00, 0x00, 0x40, 0x02}},
      {std::bit_cast<float>(0x7EFFFFFFu), {0xFF, 0xFF, 0x7F, 0xFF}},  // largest the file holds
  };
  for (const auto& [value, bytes] : cases) {
    EXPECT_EQ(Mbf(value), bytes) << value;
    EXPECT_EQ(DecodeSingle(bytes.data()), value) << value;
  }
}

TEST(SingleCodec, ExponentZeroReadsAsZeroWhateverTheOtherBytes) {
  const Bytes4 cases[] = {{0, 0, 0, 0}, {0xFF, 0xFF, 0xFF, 0}, {0x12, 0x34, 0x80, 0}, {0x20, 0x20, 0x20, 0}};
  for (const auto& b : cases) EXPECT_EQ(DecodeSingle(b.data()), 0.0f);
}

// The new-player build leaves two blanks in the last bytes of laser_shield:
// a tiny positive value whose integer part is 0.
TEST(SingleCodec, BlankBytesReadAsATinyPositiveValue) {
  const Bytes4 b{0x00, 0x00, 0x20, 0x20};
  const float v = DecodeSingle(b.data());
  EXPECT_GT(v, 0.0f);
  EXPECT_EQ(std::floor(v), 0.0f);
  EXPECT_EQ(Mbf(v), b);
}

// Floats the file cannot hold: what is written instead.
TEST(SingleCodec, ValuesTheFileCannotHold) {
  const Bytes4 largest{0xFF, 0xFF, 0x7F, 0xFF};
  const Bytes4 most_negative{0xFF, 0xFF, 0xFF, 0xFF};
  const Bytes4 zero{0, 0, 0, 0};
  EXPECT_EQ(Mbf(FLT_MAX), largest);
  EXPECT_EQ(Mbf(std::ldexp(1.0f, 127)), largest);
  EXPECT_EQ(Mbf(std::numeric_limits<float>::infinity()), largest);
  EXPECT_EQ(Mbf(-std::numeric_limits<float>::infinity()), most_negative);
  EXPECT_EQ(Mbf(-FLT_MAX), most_negative);
  EXPECT_EQ(Mbf(std::numeric_limits<float>::quiet_NaN()), zero);
  EXPECT_EQ(Mbf(-0.0f), zero);
  EXPECT_EQ(Mbf(std::ldexp(1.0f, -129)), zero);  // below the smallest magnitude
  EXPECT_EQ(Mbf(std::numeric_limits<float>::denorm_min()), zero);
}

// The two smallest exponents lie below the normal floats; they read as the
// nearest float.
TEST(SingleCodec, TheTwoSmallestExponentsReadAsTheNearestFloat) {
  const Bytes4 b{0x01, 0x00, 0x00, 0x01};  // (2^23 + 1) x 2^-151
  EXPECT_EQ(DecodeSingle(b.data()), std::ldexp(1.0f, -128));
  const Bytes4 n{0x00, 0x00, 0x80, 0x02};  // -2^-127
  EXPECT_EQ(DecodeSingle(n.data()), -std::ldexp(1.0f, -127));
}

// Every file value from exponent 3 up reads and writes back byte for byte,
// and every float from 2^-128 up to the largest file value writes and reads
// back exactly.
TEST(SingleCodec, RoundTripsAreExact) {
  Random random(20261222);
  for (int exponent = 3; exponent <= 255; ++exponent) {
    for (int i = 0; i < 200; ++i) {
      const uint64_t bits = random.Next();
      const Bytes4 b{static_cast<uint8_t>(bits), static_cast<uint8_t>(bits >> 8),
                     static_cast<uint8_t>(bits >> 16), static_cast<uint8_t>(exponent)};
      const float v = DecodeSingle(b.data());
      ASSERT_EQ(Mbf(v), b) << "exponent " << exponent;
    }
  }
  for (int i = 0; i < 200000; ++i) {
    // All float bit patterns from 2^-128 (a subnormal) to the largest file value.
    const uint32_t low = std::bit_cast<uint32_t>(std::ldexp(1.0f, -128));
    const uint32_t high = 0x7EFFFFFFu;
    const uint32_t bits = low + static_cast<uint32_t>(random.Next() % (high - low + 1));
    const float v = std::bit_cast<float>(bits | ((i & 1) ? 0x80000000u : 0));
    const Bytes4 b = Mbf(v);
    ASSERT_EQ(std::bit_cast<uint32_t>(DecodeSingle(b.data())), std::bit_cast<uint32_t>(v)) << v;
  }
}

TEST(TextCodec, CutOrPaddedToTheWidth) {
  EXPECT_EQ(FixedText("abc", 5), "abc  ");
  EXPECT_EQ(FixedText("abcdefg", 5), "abcde");
  EXPECT_EQ(FixedText("", 3), "   ");
  EXPECT_EQ(FixedText("GT", 5), "GT   ");

  std::array<uint8_t, 8> bytes{};
  bytes.fill(0xEE);
  Encoder(bytes).Text(2, 6, "Zed");
  EXPECT_EQ(bytes, (std::array<uint8_t, 8>{0xEE, 'Z', 'e', 'd', ' ', ' ', ' ', 0xEE}));
  std::string back;
  Decoder(bytes).Text(2, 6, back);
  EXPECT_EQ(back, "Zed   ");
  // The PC character set passes through unchanged, byte for byte.
  bytes[2] = 0xC9;
  Decoder(bytes).Text(2, 3, back);
  EXPECT_EQ(back, std::string("Z\xC9" "d"));
}

TEST(FieldCodec, AFieldOutsideItsRecordIsAnError) {
  std::array<uint8_t, 4> bytes{};
  int16_t v = 0;
  EXPECT_THROW(Decoder(bytes).Int(4, v), RunError);
  EXPECT_THROW(Decoder(bytes).Int(0, v), RunError);
  EXPECT_THROW(Encoder(bytes).Text(2, 4, "abcd"), RunError);
}

}  // namespace
}  // namespace kx::store
