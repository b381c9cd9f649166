// How the game writes, reads and rounds numbers, and its day numbers.
#include "store/numbers.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <limits>

#include "store/random.h"
#include "store/run_error.h"

namespace kx {
namespace {

// Checks number text, number parsing, clamping casts, rounding and day numbers against tables of
// literal inputs and expected results. Nearly every test loops over such a table, so a new case is
// a new row, and the loops stream the failing input into the message. Where no literal can serve,
// two results are compared with each other: the first draws of two generators, or the numbers of
// two dates. The tests pass no state to one another.
struct TextCase {
  double value;
  const char* text;
};

// The first column is for the sign: a blank for zero and above, a minus below, with -0.0 written
// as zero. Whole numbers stay plain up to seven digits, so 9999999 is plain and 12345678 gets an
// exponent. Small values stay plain while seven digits after the point are enough: .0123456 fits,
// .01234567 needs eight and becomes 1.234567E-02.
constexpr TextCase kNumTextCases[] = {
    {0, " 0"},
    {-0.0, " 0"},
    {2.5, " 2.5"},
    {.5, " .5"},
    {-5, "-5"},
    {-.25, "-.25"},
    {100.75, " 100.75"},
    {50000, " 50000"},
    {-32768, "-32768"},
    {9999999, " 9999999"},
    {1234567.5f, " 1234568"},    // seven significant digits, rounded
    {123456.78f, " 123456.8"},
    {1e7, " 1E+07"},
    {12345678, " 1.234568E+07"},
    {-1.5e10f, "-1.5E+10"},
    {3.4e38f, " 3.4E+38"},
    {0.1f, " .1"},              // the float nearest .1 is written as .1
    {1.0f / 3, " .3333333"},
    {2.0f / 3, " .6666667"},
    {1e-7, " .0000001"},         // seven digits after the point still plain
    {1.5e-7, " 1.5E-07"},
    {1e-8, " 1E-08"},
    {.01234567, " 1.234567E-02"},
    {.0123456, " .0123456"},
};

TEST(NumText, WritesNumbersAsTheGameShowsThem) {
  for (const auto& c : kNumTextCases) EXPECT_EQ(NumText(c.value), c.text) << "value " << c.value;
}

TEST(NumText, ValuesBeyondASingleAreWrittenAsItsLargest) {
  constexpr double kInf = std::numeric_limits<double>::infinity();
  // Fighters plus armor summed in single precision overflow to infinity.
  const float overflowed = FLT_MAX + static_cast<float>(FLT_MAX) * 0.5f;
  // Whatever lies beyond a float keeps its sign and is written as FLT_MAX in seven digits. NaN has
  // no nearest value to hold at, so it is written as zero whatever its sign bit.
  const std::pair<double, const char*> cases[] = {
      {kInf, " 3.402823E+38"},          {-kInf, "-3.402823E+38"},
      {overflowed, " 3.402823E+38"},    {FLT_MAX, " 3.402823E+38"},
      {1e300, " 3.402823E+38"},         {-1e39, "-3.402823E+38"},
      {std::nan(""), " 0"},             {-std::nan(""), " 0"},
  };
  for (const auto& [value, text] : cases) EXPECT_EQ(NumText(value), text) << "value " << value;
}

TEST(SaturatingCast, CutsTowardZeroAndHoldsAtTheEnds) {
  constexpr double kInf = std::numeric_limits<double>::infinity();
  // The rows next to the ends matter most. 2147483647.9 is still in range once its fraction is
  // cut, while 2147483648.0 has to be held at INT32_MAX. A plain static_cast of an out-of-range
  // double or of NaN is undefined behaviour in C++.
  const std::pair<double, int32_t> to_int[] = {
      {0, 0},           {2.9, 2},           {-2.9, -2},          {-0.5, 0},
      {2147483647.0, INT32_MAX},            {2147483647.9, INT32_MAX},
      {2147483648.0, INT32_MAX},            {-2147483648.9, INT32_MIN},
      {-2147483649.0, INT32_MIN},           {-1e30, INT32_MIN}, {1e30, INT32_MAX},
      {kInf, INT32_MAX}, {-kInf, INT32_MIN}, {std::nan(""), 0},
  };
  for (const auto& [value, whole] : to_int) EXPECT_EQ(SaturatingCast<int32_t>(value), whole) << value;
  const std::pair<double, int16_t> to_short[] = {
      {32767.9, 32767}, {32768, 32767}, {-32768.9, -32768}, {-32769, -32768}, {-7.5, -7},
  };
  for (const auto& [value, whole] : to_short) EXPECT_EQ(SaturatingCast<int16_t>(value), whole) << value;
  // INT64_MAX has no exact double and converts to 2^63, so a range check against the converted
  // maximum must count equality as out of range.
  EXPECT_EQ(SaturatingCast<int64_t>(9.3e18), INT64_MAX);  // 2^63 and up
  EXPECT_EQ(SaturatingCast<int64_t>(-9.3e18), INT64_MIN);
  EXPECT_EQ(SaturatingCast<int64_t>(-9223372036854775808.0), INT64_MIN);  // -2^63 itself fits
  // -0.9 is cut to 0, but -1 is below the range and is held at 0: one answer by two paths.
  EXPECT_EQ(SaturatingCast<uint16_t>(-0.9), 0);
  EXPECT_EQ(SaturatingCast<uint16_t>(-1), 0);
  EXPECT_EQ(SaturatingCast<uint16_t>(65535.5), 65535);
  EXPECT_EQ(SaturatingCast<uint16_t>(65536), 65535);
}

TEST(SaturatingCast, ATimeOfDayBeyondRangeStillSeedsTheGenerator) {
  Random held, top;
  held.SeedFromTimeOfDay(1e300);
  top.Seed(static_cast<uint64_t>(INT64_MAX));
  EXPECT_EQ(held.Next(), top.Next());
  // The generator named zero is never seeded here, so a NaN time must give the same first draw as
  // a fresh Random.
  Random nan, zero;
  nan.SeedFromTimeOfDay(std::nan(""));
  EXPECT_EQ(nan.Next(), zero.Next());
  Random noon, ms;  // in range: the milliseconds after midnight, rounded
  // 43200.0006 seconds are 43200000.6 milliseconds, which round to 43200001; cutting would seed
  // with 43200000.
  noon.SeedFromTimeOfDay(43200.0006);
  ms.Seed(43200001);
  EXPECT_EQ(noon.Next(), ms.Next());
}

struct ValueCase {
  const char* text;
  double value;
};

// Leading blanks are skipped but a tab is not, and a blank after the sign ends the number, so " -
// 5" reads as 0. Reading stops at the first character that does not fit, and an exponent without
// digits is dropped: "1e+" gives 1.
const ValueCase kNumValueCases[] = {
    {"", 0},          {"abc", 0},          {"  42", 42},      {"-5", -5},
    {"+7", 7},        {".5", .5},          {"-.5", -.5},      {"3.", 3},
    {"12abc", 12},    {"1,000", 1},        {"m;5", 0},        {".", 0},
    {"-", 0},         {" - 5", 0},         {"\t5", 0},        {"1e3", 1000},
    {"1E+07", 1e7},   {"2.5e-1", .25},     {"1e", 1},         {"1e+", 1},
    {"7 8", 7},       {"1e99", FLT_MAX},   {"-1e99", -FLT_MAX}, {"00012.50", 12.5},
};

TEST(NumValue, ReadsTheNumberAtTheStart) {
  // The comparison is exact. It works because the fractions in the table, such as .5, .25 and
  // 12.5, are exact in binary.
  for (const auto& c : kNumValueCases) EXPECT_EQ(NumValue(c.text), c.value) << "text \"" << c.text << "\"";
}

TEST(IsYes, LooksOnlyAtTheFirstCharacter) {
  const std::pair<const char*, bool> cases[] = {
      {"y", true}, {"Y", true}, {"yes", true}, {"Ynot", true},
      {"", false}, {"n", false}, {" y", false}, {"ok", false},
  };
  for (const auto& [answer, yes] : cases) EXPECT_EQ(IsYes(answer), yes) << answer;
}

TEST(Rounding, IntGoesDownAndRoundingGoesToEven) {
  // -2.5 tells the two apart: Int goes down to -3, half-even goes to -2. EXPECT_EQ takes 0.0 and
  // -0.0 as equal, so the sign of a zero result is not checked.
  const std::tuple<double, double, double> cases[] = {
      // value, INT, half-even
      {2.5, 2, 2},     {3.5, 3, 4},     {-2.5, -3, -2},  {-3.5, -4, -4},
      {100.75, 100, 101}, {-0.5, -1, -0}, {0.5, 0, 0},   {1.5, 1, 2},
      {2.4999, 2, 2},  {-5, -5, -5},    {7, 7, 7},       {-0.25, -1, -0},
  };
  for (const auto& [value, down, even] : cases) {
    EXPECT_EQ(Int(value), down) << value;
    EXPECT_EQ(RoundHalfEven(value), even) << value;
  }
}

TEST(Rounding, CIntOverflowsOutsideSixteenBits) {
  EXPECT_EQ(CInt(32767.4), 32767);
  EXPECT_EQ(CInt(-32768.5), -32768);  // rounds to the even -32768
  EXPECT_EQ(CInt(2.5), 2);
  // 32767.5 is a tie whose even neighbour is 32768, one too many for sixteen bits; -32768.6 rounds
  // to -32769.
  for (double bad : {32767.5, -32768.6, 1e9, static_cast<double>(FLT_MAX)}) {
    // A try block instead of EXPECT_THROW, so that the error's code can be checked as well as its
    // type.
    try {
      CInt(bad);
      ADD_FAILURE() << bad << " did not overflow";
    } catch (const RunError& e) {
      EXPECT_EQ(e.code(), kOverflow);
    }
  }
}

TEST(DayNumber, CountsDaysWithoutLeapDays) {
  // Day 1 is 1 January 1988 and every year counts 365 days: 1 January 2025 is 37 * 365 + 1 =
  // 13506. The day before day 1 is 0, not an error.
  const std::tuple<int, int, int, int> cases[] = {
      // month, day, year, day number
      {1, 1, 1988, 1},       {12, 31, 1988, 365},   {1, 1, 1989, 366},
      {2, 28, 2024, 59 + 365 * 36}, {3, 1, 2024, 60 + 365 * 36},
      {1, 1, 2025, 13506},   {12, 22, 2026, 356 + 365 * 38},
      {10, 9, 2077, 32767},  {12, 31, 1987, 0},
  };
  for (const auto& [m, d, y, n] : cases) EXPECT_EQ(DayNumber(m, d, y), n) << m << "/" << d << "/" << y;
  // 29 February and 1 March are the same day; 31 December and 1 January differ by one.
  EXPECT_EQ(DayNumber(2, 29, 2024), DayNumber(3, 1, 2024));
  EXPECT_EQ(DayNumber(1, 1, 2025) - DayNumber(12, 31, 2024), 1);
}

TEST(DayNumber, DatesBeyondTheSixteenBitRangeOverflow) {
  // One day after 32767, the last number that fits. 1 January 1898 would be -90 * 365 + 1 =
  // -32849, below -32768.
  EXPECT_THROW(DayNumber(10, 10, 2077), RunError);
  EXPECT_THROW(DayNumber(1, 1, 1898), RunError);
  // The year 2000 is well inside the range, so here it is the month that must raise the error.
  EXPECT_THROW(DayNumber(13, 1, 2000), RunError);
}

}  // namespace
}  // namespace kx
