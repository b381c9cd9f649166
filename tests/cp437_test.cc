// The PC character set as the sysop's terminal shows it.
#include "door/cp437.h"

#include <gtest/gtest.h>

#include <set>

namespace kx::door {
namespace {

// Checks both directions of the PC character mapping: known bytes against their expected glyphs,
// then all 256 bytes for control codes, and last the round trip through UnicodeToCp437, which
// needs the glyphs to be distinct.
TEST(Cp437Test, StatusScreenBoxBytesAreTheirLineDrawingCharacters) {
  struct Case {
    uint8_t byte;
    char32_t glyph;
  };
  const Case cases[] = {
      {0xB3, U'│'}, {0xC4, U'─'}, {0xDA, U'┌'}, {0xBF, U'┐'}, {0xC0, U'└'}, {0xD9, U'┘'},
      {0xC9, U'╔'}, {0xBB, U'╗'}, {0xC8, U'╚'}, {0xBC, U'╝'}, {0xCD, U'═'}, {0xBA, U'║'},
      {0xB0, U'░'}, {0xDB, U'█'}, {0xFE, U'■'}, {0xE1, U'ß'}, {0x9C, U'£'}, {0xFF, U'\u00A0'},
  };
  for (const Case& c : cases) {
    // Braces widen the byte to int so a failure prints a number, not a raw character.
    EXPECT_EQ(Cp437ToUnicode(c.byte), c.glyph) << "byte " << int{c.byte};
  }
}

TEST(Cp437Test, ControlBytesShowAsGlyphsNeverAsControls) {
  EXPECT_EQ(Cp437ToUnicode(0x1B), U'←');  // ESC
  EXPECT_EQ(Cp437ToUnicode(0x7F), U'⌂');  // DEL
  EXPECT_EQ(Cp437ToUnicode(0x01), U'☺');
  EXPECT_EQ(Cp437ToUnicode(0x03), U'♥');
  EXPECT_EQ(Cp437ToUnicode(0x07), U'•');  // BEL
  EXPECT_EQ(Cp437ToUnicode(0x0D), U'♪');  // CR
  EXPECT_EQ(Cp437ToUnicode(0x00), U' ');
  for (int b = 0; b < 256; ++b) {
    const char32_t u = Cp437ToUnicode(static_cast<uint8_t>(b));
    EXPECT_GE(u, U' ') << "byte " << b << " maps to a C0 control";
    // Byte 0xFF passes narrowly: its no-break space, U+00A0, lies just past this range.
    EXPECT_FALSE(u >= 0x7F && u <= 0x9F) << "byte " << b << " maps to DEL or a C1 control";
  }
}

TEST(Cp437Test, AsciiIsItselfAndEveryOtherByteHasItsOwnGlyph) {
  std::set<char32_t> seen;
  // Starts at 1 because byte 0 shows as a space, as 0x20 does, and would fail the uniqueness
  // check.
  for (int b = 1; b < 256; ++b) {
    const char32_t u = Cp437ToUnicode(static_cast<uint8_t>(b));
    if (b >= 0x20 && b < 0x7F) {
      EXPECT_EQ(u, static_cast<char32_t>(b));
    }
    EXPECT_TRUE(seen.insert(u).second) << "byte " << b << " shares its glyph";
    EXPECT_EQ(UnicodeToCp437(u), b) << "glyph of byte " << b << " reads back wrong";
  }
  // Of the two bytes that show as a space, the reverse lookup must pick 0x20, not 0.
  EXPECT_EQ(UnicodeToCp437(U' '), 0x20);
  EXPECT_EQ(UnicodeToCp437(U'€'), -1);
  EXPECT_EQ(UnicodeToCp437(U'\x1B'), -1);  // a control is no PC character
}

}  // namespace
}  // namespace kx::door
