/*
 * Converts between numbers and text and narrows doubles to 16-bit integers. Text and values are
 * held within a single's range although the arithmetic uses doubles. Narrowing goes through
 * RoundHalfEven and throws RunError when the result does not fit.
 */
#include "store/numbers.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "store/run_error.h"

namespace kx {

// Positive numbers and zero start with a blank where negative ones have the minus sign. 0.5 gives
// " .5", without a zero before the point, and 12345678 gives " 1.234568E+07".
std::string NumText(double x) {
  if (std::isnan(x)) return " 0";
  // Beyond a single's range (an overflowed sum, an infinity): its largest value.
  x = std::clamp(x, -static_cast<double>(FLT_MAX), static_cast<double>(FLT_MAX));
  std::string out = (x < 0) ? "-" : " ";
  const double magnitude = std::fabs(x);
  if (magnitude == 0) return " 0";
  // Seven significant digits, rounded as printf rounds the exact value.
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%.6e", magnitude);
  // buffer: d.ddddddE[+-]xx
  std::string digits;
  digits += buffer[0];
  digits.append(buffer + 2, 6);
  const int exponent = std::atoi(buffer + 9);
  while (digits.size() > 1 && digits.back() == '0') digits.pop_back();
  const int len = static_cast<int>(digits.size());
  const int before_point = exponent + 1;  // digits left of the decimal point
  // Plain form needs at most seven places. 0.001 takes two zeros and one digit and stays " .001";
  // 0.001234567 would need nine places and becomes " 1.234567E-03".
  const bool plain = (before_point > 0) ? before_point <= 7 : (-before_point + len) <= 7;
  if (plain) {
    if (before_point <= 0) {
      out += '.';
      out.append(static_cast<std::size_t>(-before_point), '0');
      out += digits;
    } else if (len <= before_point) {
      out += digits;
      out.append(static_cast<std::size_t>(before_point - len), '0');
    } else {
      out += digits.substr(0, static_cast<std::size_t>(before_point));
      out += '.';
      out += digits.substr(static_cast<std::size_t>(before_point));
    }
    return out;
  }
  out += digits[0];
  if (len > 1) {
    out += '.';
    out += digits.substr(1);
  }
  char exp_text[16];
  std::snprintf(exp_text, sizeof exp_text, "E%c%02d", exponent < 0 ? '-' : '+', std::abs(exponent));
  out += exp_text;
  return out;
}

// Reads the longest number at the start and ignores the rest: "12abc" gives 12, and text without a
// digit gives 0.
double NumValue(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size() && text[i] == ' ') ++i;
  std::string number;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) number += text[i++];
  bool any_digit = false;
  while (i < text.size() && text[i] >= '0' && text[i] <= '9') {
    number += text[i++];
    any_digit = true;
  }
  if (i < text.size() && text[i] == '.') {
    number += text[i++];
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') {
      number += text[i++];
      any_digit = true;
    }
  }
  if (!any_digit) return 0;
  if (i < text.size() && (text[i] == 'E' || text[i] == 'e')) {
    // A separate index, because the exponent counts only if a digit follows: "5E+" reads as 5.
    std::size_t j = i + 1;
    std::string exponent = "e";
    if (j < text.size() && (text[j] == '+' || text[j] == '-')) exponent += text[j++];
    bool exp_digit = false;
    while (j < text.size() && text[j] >= '0' && text[j] <= '9') {
      exponent += text[j++];
      exp_digit = true;
    }
    if (exp_digit) number += exponent;
  }
  double value = std::strtod(number.c_str(), nullptr);
  if (value > FLT_MAX) value = FLT_MAX;
  if (value < -FLT_MAX) value = -FLT_MAX;
  return value;
}

bool IsYes(std::string_view answer) {
  return !answer.empty() && (answer[0] == 'Y' || answer[0] == 'y');
}

// Changes only a to z, so bytes above 127 stay as they are.
std::string UpperCase(std::string_view text) {
  std::string out(text);
  for (char& ch : out) {
    if (ch >= 'a' && ch <= 'z') ch = static_cast<char>(ch - 'a' + 'A');
  }
  return out;
}

// Rounds down, not towards zero: -1.5 gives -2.
double Int(double x) { return std::floor(x); }

// A tie goes to the even neighbour: 2.5 gives 2, 3.5 gives 4 and -2.5 gives -2.
double RoundHalfEven(double x) {
  const double lower = std::floor(x);
  const double fraction = x - lower;
  if (fraction > 0.5) return lower + 1;
  if (fraction < 0.5) return lower;
  return (std::fmod(lower, 2.0) == 0) ? lower : lower + 1;
}

int16_t CInt(double x) {
  const double r = RoundHalfEven(x);
  // Tested after rounding, so 32767.4 fits and 32767.5 does not. The negated form also catches
  // NaN, for which both comparisons are false.
  if (!(r >= -32768.0 && r <= 32767.0)) {
    throw RunError(kOverflow, "Overflow: " + NumText(x) + " does not fit a 16-bit integer");
  }
  return static_cast<int16_t>(r);
}

int16_t DayNumber(int month, int day, int year) {
  // Must come before the table lookup, which uses month - 1 as its index.
  if (month < 1 || month > 12) throw RunError(kSubscriptOutOfRange, "month " + std::to_string(month));
  // Each year counts 365 days from 1988, so 1990 adds 730.
  const long value = kMonthOffset[month - 1] + day + 365L * (year - 1988);
  if (value < -32768 || value > 32767) {
    throw RunError(kOverflow, "Overflow: the day number of " + std::to_string(year) +
                                  " lies outside the 16-bit range");
  }
  return static_cast<int16_t>(value);
}

}  // namespace kx
