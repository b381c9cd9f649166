// Number and text encodings of the record files, and the one field codec that
// every record type is decoded and encoded with.
//
// int:    16-bit signed two's complement, little-endian.
// single: 4-byte Microsoft Binary Format: byte 4 the exponent (bias 128, 0
//         means the value 0), bit 7 of byte 3 the sign, the other 23 bits the
//         mantissa below an implied leading 1.
// text n: n bytes of the PC character set, padded on the right with blanks.
#pragma once

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "store/table.h"

namespace kx::store {

inline int16_t DecodeInt(const uint8_t* p) {
  return static_cast<int16_t>(static_cast<uint16_t>(p[0] | (p[1] << 8)));
}

inline void EncodeInt(int16_t value, uint8_t* p) {
  const auto u = static_cast<uint16_t>(value);
  p[0] = static_cast<uint8_t>(u & 0xFF);
  p[1] = static_cast<uint8_t>(u >> 8);
}

// The rare cases of the single codec, kept out of line.
float DecodeTinySingle(const uint8_t* p);
void EncodeSpecialSingle(float value, uint8_t* p);

// Exact for every exponent byte from 3 on. Exponent bytes 1 and 2 (magnitudes
// below 2^-126) give the nearest float. Exponent byte 0 reads as 0.
inline float DecodeSingle(const uint8_t* p) {
  const int exponent = p[3];
  if (exponent == 0) return 0.0f;
  if (exponent < 3) return DecodeTinySingle(p);
  // The same 24-bit mantissa as an IEEE single; only the bias differs by 2.
  const uint32_t bits = ((p[2] & 0x80u) << 24) | (static_cast<uint32_t>(exponent - 2) << 23) |
                        (static_cast<uint32_t>(p[2] & 0x7F) << 16) |
                        (static_cast<uint32_t>(p[1]) << 8) | p[0];
  return std::bit_cast<float>(bits);
}

// Exact for every float from 2^-128 up to the largest single the format holds,
// (2^24 - 1) x 2^103. Larger magnitudes and infinities are written as that
// largest value with their sign; magnitudes below 2^-128, -0 and NaN as 0.
inline void EncodeSingle(float value, uint8_t* p) {
  const uint32_t bits = std::bit_cast<uint32_t>(value);
  const uint32_t ieee_exponent = (bits >> 23) & 0xFF;
  if (ieee_exponent == 0 || ieee_exponent >= 0xFE) {
    EncodeSpecialSingle(value, p);
    return;
  }
  p[0] = static_cast<uint8_t>(bits & 0xFF);
  p[1] = static_cast<uint8_t>((bits >> 8) & 0xFF);
  p[2] = static_cast<uint8_t>(((bits >> 16) & 0x7F) | ((bits >> 24) & 0x80));
  p[3] = static_cast<uint8_t>(ieee_exponent + 2);
}

// The value cut to n bytes or padded on the right with blanks to n bytes.
std::string FixedText(std::string_view value, std::size_t n);

// A field list that runs past its record: a fault of the program itself.
[[noreturn]] void OutsideRecord(int pos, std::size_t record_length);

// Decoder and Encoder walk a record's field list (its Fields function) with
// byte positions numbered from 1, as the file layouts number them.
class Decoder {
 public:
  explicit Decoder(std::span<const uint8_t> bytes) : bytes_(bytes) {}
  void Int(int pos, int16_t& value) const { value = DecodeInt(At(pos, 2)); }
  void Single(int pos, float& value) const { value = DecodeSingle(At(pos, 4)); }
  void Text(int pos, int n, std::string& value) const;
  template <std::size_t N>
  void Raw(int pos, std::array<uint8_t, N>& value) const {
    const uint8_t* p = At(pos, N);
    for (std::size_t i = 0; i < N; ++i) value[i] = p[i];
  }
  template <std::size_t N>
  void Ints(int pos, Table<int16_t, N>& table) const {
    for (std::size_t i = 0; i < N; ++i) Int(pos + 2 * static_cast<int>(i), table.items[i]);
  }

 private:
  const uint8_t* At(int pos, std::size_t width) const {
    if (pos < 1 || static_cast<std::size_t>(pos - 1) + width > bytes_.size()) OutsideRecord(pos, bytes_.size());
    return bytes_.data() + (pos - 1);
  }
  std::span<const uint8_t> bytes_;
};

class Encoder {
 public:
  explicit Encoder(std::span<uint8_t> bytes) : bytes_(bytes) {}
  void Int(int pos, const int16_t& value) const { EncodeInt(value, At(pos, 2)); }
  void Single(int pos, const float& value) const { EncodeSingle(value, At(pos, 4)); }
  void Text(int pos, int n, const std::string& value) const;
  template <std::size_t N>
  void Raw(int pos, const std::array<uint8_t, N>& value) const {
    uint8_t* p = At(pos, N);
    for (std::size_t i = 0; i < N; ++i) p[i] = value[i];
  }
  template <std::size_t N>
  void Ints(int pos, const Table<int16_t, N>& table) const {
    for (std::size_t i = 0; i < N; ++i) Int(pos + 2 * static_cast<int>(i), table.items[i]);
  }

 private:
  uint8_t* At(int pos, std::size_t width) const {
    if (pos < 1 || static_cast<std::size_t>(pos - 1) + width > bytes_.size()) OutsideRecord(pos, bytes_.size());
    return bytes_.data() + (pos - 1);
  }
  std::span<uint8_t> bytes_;
};

// Decode record type R from exactly R::kLength bytes.
template <class R>
R Decode(std::span<const uint8_t> bytes) {
  R record;
  R::Fields(Decoder(bytes), record);
  return record;
}

// Encode record type R into exactly R::kLength bytes.
template <class R>
std::array<uint8_t, R::kLength> Encode(const R& record) {
  std::array<uint8_t, R::kLength> bytes{};
  R::Fields(Encoder(bytes), record);
  return bytes;
}

}  // namespace kx::store
