/*
 * Holds the rare number cases and the text fields of the record codec. The inline functions in the
 * header handle ordinary singles and call here for values at the edges of the format's range.
 */
#include "store/codec.h"

#include <bit>
#include <cmath>
#include <string>

#include "store/run_error.h"

namespace kx::store {

float DecodeTinySingle(const uint8_t* p) {
  // Below the smallest normal float: round to the nearest subnormal.
  const uint32_t mantissa = (static_cast<uint32_t>(p[2] & 0x7F) << 16) |
                            (static_cast<uint32_t>(p[1]) << 8) | p[0];
  // The 24-bit mantissa is scaled as a double, which holds it exactly, so the cast to float rounds
  // just once. Exponent byte 1 with mantissa bits 0 gives 2^23 x 2^-151 = 2^-128.
  const double magnitude = std::ldexp(static_cast<double>(mantissa | 0x800000u), p[3] - 152);
  return static_cast<float>((p[2] & 0x80) ? -magnitude : magnitude);
}

void EncodeSpecialSingle(float value, uint8_t* p) {
  const uint32_t bits = std::bit_cast<uint32_t>(value);
  const uint8_t sign = (bits >> 31) ? 0x80 : 0x00;
  const int ieee_exponent = static_cast<int>((bits >> 23) & 0xFF);
  uint32_t mantissa = bits & 0x7FFFFFu;
  int exponent;
  if (ieee_exponent == 0xFF && mantissa != 0) {  // NaN
    p[0] = p[1] = p[2] = p[3] = 0;
    return;
  }
  if (ieee_exponent == 0) {
    if (mantissa == 0) {  // +0 and -0
      p[0] = p[1] = p[2] = p[3] = 0;
      return;
    }
    // Subnormal float: normalise it. Its top bit k gives exponent k - 20.
    const int k = 31 - std::countl_zero(mantissa);
    // For 2^-128 the top bit is k = 21, giving exponent 1; the shift by 2 moves that bit to the
    // implied place, where the mask drops it. With k = 20 the exponent would be 0, which means
    // zero.
    exponent = k - 20;
    if (exponent < 1) {  // below 2^-128: the format cannot hold it
      p[0] = p[1] = p[2] = p[3] = 0;
      return;
    }
    mantissa = (mantissa << (23 - k)) & 0x7FFFFFu;
  } else {
    exponent = ieee_exponent + 2;  // 2^127 and up, or infinity
  }
  if (exponent > 255) {  // beyond the largest single of the format
    exponent = 255;
    mantissa = 0x7FFFFFu;
  }
  p[0] = static_cast<uint8_t>(mantissa & 0xFF);
  p[1] = static_cast<uint8_t>((mantissa >> 8) & 0xFF);
  p[2] = static_cast<uint8_t>(((mantissa >> 16) & 0x7F) | sign);
  p[3] = static_cast<uint8_t>(exponent);
}

std::string FixedText(std::string_view value, std::size_t n) {
  std::string text(value.substr(0, n));
  text.resize(n, ' ');
  return text;
}

// Trailing blanks stay in the value, which is always n characters long.
void Decoder::Text(int pos, int n, std::string& value) const {
  const auto* p = reinterpret_cast<const char*>(At(pos, static_cast<std::size_t>(n)));
  value.assign(p, static_cast<std::size_t>(n));
}

// Pads or cuts by itself, so value may have any length.
void Encoder::Text(int pos, int n, const std::string& value) const {
  uint8_t* p = At(pos, static_cast<std::size_t>(n));
  const std::size_t width = static_cast<std::size_t>(n);
  for (std::size_t i = 0; i < width; ++i) p[i] = static_cast<uint8_t>(i < value.size() ? value[i] : ' ');
}

void OutsideRecord(int pos, std::size_t record_length) {
  throw RunError(kSubscriptOutOfRange, "record field at byte " + std::to_string(pos) +
                                           " lies outside its " + std::to_string(record_length) +
                                           "-byte record");
}

}  // namespace kx::store
