#include "store/codec.h"

#include <bit>
#include <cmath>
#include <string>

#include "store/run_error.h"

namespace kx::store {

int16_t DecodeInt(const uint8_t* p) {
  return static_cast<int16_t>(static_cast<uint16_t>(p[0] | (p[1] << 8)));
}

void EncodeInt(int16_t value, uint8_t* p) {
  const auto u = static_cast<uint16_t>(value);
  p[0] = static_cast<uint8_t>(u & 0xFF);
  p[1] = static_cast<uint8_t>(u >> 8);
}

float DecodeSingle(const uint8_t* p) {
  const int exponent = p[3];
  if (exponent == 0) return 0.0f;
  const uint32_t sign = (p[2] & 0x80u) << 24;
  const uint32_t mantissa = (static_cast<uint32_t>(p[2] & 0x7F) << 16) |
                            (static_cast<uint32_t>(p[1]) << 8) | p[0];
  if (exponent >= 3) {
    // Same 24-bit mantissa as an IEEE single; only the bias differs by 2.
    return std::bit_cast<float>(sign | (static_cast<uint32_t>(exponent - 2) << 23) | mantissa);
  }
  // Below the smallest normal float: round to the nearest subnormal.
  const double magnitude = std::ldexp(static_cast<double>(mantissa | 0x800000u), exponent - 152);
  return static_cast<float>(sign ? -magnitude : magnitude);
}

void EncodeSingle(float value, uint8_t* p) {
  const uint32_t bits = std::bit_cast<uint32_t>(value);
  const uint8_t sign = (bits >> 31) ? 0x80 : 0x00;
  const int ieee_exponent = static_cast<int>((bits >> 23) & 0xFF);
  uint32_t mantissa = bits & 0x7FFFFFu;
  int exponent;
  if (ieee_exponent == 0xFF) {
    if (mantissa != 0) {  // NaN
      p[0] = p[1] = p[2] = p[3] = 0;
      return;
    }
    exponent = 256;  // infinity: saturate below
  } else if (ieee_exponent == 0) {
    if (mantissa == 0) {  // +0 and -0
      p[0] = p[1] = p[2] = p[3] = 0;
      return;
    }
    // Subnormal float: normalise it. Its top bit k gives exponent k - 20.
    const int k = 31 - std::countl_zero(mantissa);
    exponent = k - 20;
    if (exponent < 1) {  // below 2^-128: the format cannot hold it
      p[0] = p[1] = p[2] = p[3] = 0;
      return;
    }
    mantissa = (mantissa << (23 - k)) & 0x7FFFFFu;
  } else {
    exponent = ieee_exponent + 2;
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

void Decoder::Text(int pos, int n, std::string& value) const {
  const auto* p = reinterpret_cast<const char*>(At(pos, static_cast<std::size_t>(n)));
  value.assign(p, static_cast<std::size_t>(n));
}

void Encoder::Text(int pos, int n, const std::string& value) const {
  const std::string text = FixedText(value, static_cast<std::size_t>(n));
  uint8_t* p = At(pos, static_cast<std::size_t>(n));
  for (int i = 0; i < n; ++i) p[i] = static_cast<uint8_t>(text[static_cast<std::size_t>(i)]);
}

// A field list that runs past its record is a fault of the program itself.
const uint8_t* Decoder::At(int pos, std::size_t width) const {
  if (pos < 1 || static_cast<std::size_t>(pos - 1) + width > bytes_.size()) {
    throw RunError(kSubscriptOutOfRange, "record field at byte " + std::to_string(pos) +
                                             " lies outside its " + std::to_string(bytes_.size()) +
                                             "-byte record");
  }
  return bytes_.data() + (pos - 1);
}

uint8_t* Encoder::At(int pos, std::size_t width) const {
  if (pos < 1 || static_cast<std::size_t>(pos - 1) + width > bytes_.size()) {
    throw RunError(kSubscriptOutOfRange, "record field at byte " + std::to_string(pos) +
                                             " lies outside its " + std::to_string(bytes_.size()) +
                                             "-byte record");
  }
  return bytes_.data() + (pos - 1);
}

}  // namespace kx::store
