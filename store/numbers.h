// How the game writes and reads numbers, and its rounding rules.
#pragma once

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>

namespace kx {

// A number as the game writes it in messages and on the screen: a blank before
// zero and positive values, "-" before negative ones; whole values without a
// decimal point; no zero before the decimal point (.5); at most seven
// significant digits, trailing zeros dropped; exponent form where the plain
// form would need more than seven digits (" 1E+07", " 1.234568E+07", " 1E-08").
// A value beyond the range of a single, infinities included, is written as the
// largest single with its sign (" 3.402823E+38"); NaN is written as " 0".
std::string NumText(double x);

// The value of the number at the start of text: leading blanks skipped, an
// optional sign, digits with an optional decimal point, an optional exponent
// (E or e, optional sign, digits). 0 when the text does not start with a
// number. Values beyond the range of a single are held at its largest value.
double NumValue(std::string_view text);

// Yes when the first character of the answer is "Y" or "y".
bool IsYes(std::string_view answer);

// text with its letters a-z in capitals (port names, drop-file names).
std::string UpperCase(std::string_view text);

// INT: the next lower whole number (INT(-2.5) = -3). The game's singles go
// through the float form, so a value is rounded down once, as a single.
double Int(double x);
inline float Int(float x) { return std::floor(x); }

// A ship's strength as Info and the player list show it: gold, 300 a fighter
// and 100 an armor unit, in thousands rounded down, summed in single
// precision in that order; damage (negative armor) lowers it.
inline float ShipStrength(float gold, float fighters, float armor) {
  float sum = gold;
  sum += fighters * 300.0f;
  sum += armor * 100.0f;
  return Int(sum / 1000.0f);
}

// Round to the nearest whole number, halves to the even one (2.5 -> 2, 3.5 -> 4).
double RoundHalfEven(double x);

// Round half to even into a 16-bit integer; outside -32768..32767 it is an
// "Overflow" run-time error.
int16_t CInt(double x);

// x cut toward zero into the integer type I, as static_cast<I>(x) does for
// every x I can hold; beyond I's range it is held at I's least or greatest
// value, and NaN gives 0, where the plain cast would be undefined.
template <class I>
I SaturatingCast(double x) {
  static_assert(std::numeric_limits<I>::is_integer);
  if (std::isnan(x)) return 0;
  if (!(x > static_cast<double>(std::numeric_limits<I>::min()) - 1.0)) return std::numeric_limits<I>::min();
  if (x >= std::ldexp(1.0, std::numeric_limits<I>::digits)) return std::numeric_limits<I>::max();
  return static_cast<I>(x);
}

// Days before the first of each month, without leap days.
inline constexpr int kMonthOffset[12] = {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334};

// The game's day number of a date: day of the year without leap days plus
// 365 x (year - 1988), in 16-bit arithmetic. 29 February counts as 1 March.
// A date whose number falls outside -32768..32767 (from 10 October 2077 on)
// is an "Overflow" run-time error.
int16_t DayNumber(int month, int day, int year);

}  // namespace kx
