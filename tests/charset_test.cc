// Callers on UTF-8 terminals: with KX50_CHARSET=utf-8 every character of the
// PC character set the game sends goes out in UTF-8, so the status screen a
// UTF-8 terminal shows is the one a PC-character-set terminal shows, cell by
// cell; the default sends the PC bytes unchanged.
#include <gtest/gtest.h>
#include <vterm.h>

#include <cstdlib>
#include <string>

#include "door/cp437.h"
#include "door/door.h"
#include "game/status_screen.h"
#include "store/run_error.h"
#include "tests/game_fixture.h"

namespace kx::testing {
namespace {

// A UTF-8 terminal of 25 rows by 80 columns fed the bytes a caller received.
class Screen {
 public:
  explicit Screen(const std::string& bytes) : vt_(vterm_new(25, 80)) {
    vterm_set_utf8(vt_, 1);
    screen_ = vterm_obtain_screen(vt_);
    vterm_screen_reset(screen_, 1);
    vterm_input_write(vt_, bytes.data(), bytes.size());
  }
  ~Screen() { vterm_free(vt_); }
  Screen(const Screen&) = delete;
  Screen& operator=(const Screen&) = delete;

  // The characters of row r (1..25), an empty cell as a blank.
  std::u32string Row(int r) const {
    std::u32string row;
    for (int c = 0; c < 80; ++c) {
      VTermScreenCell cell;
      vterm_screen_get_cell(screen_, VTermPos{r - 1, c}, &cell);
      row += cell.chars[0] == 0 ? U' ' : static_cast<char32_t>(cell.chars[0]);
    }
    return row;
  }
  int ColourAt(int r, int c) const {
    VTermScreenCell cell;
    vterm_screen_get_cell(screen_, VTermPos{r - 1, c - 1}, &cell);
    return VTERM_COLOR_IS_INDEXED(&cell.fg) ? cell.fg.indexed.idx : -1;
  }

 private:
  VTerm* vt_;
  VTermScreen* screen_;
};

// The PC bytes carried to a UTF-8 terminal one for one: byte b as the
// character U+00b, which the row then turns back into the byte.
std::string BytesAsCodePoints(const std::string& bytes) {
  std::string out;
  for (const char ch : bytes) {
    const auto b = static_cast<uint8_t>(ch);
    if (b < 0x80) {
      out += ch;
    } else {
      out += static_cast<char>(0xC0 | (b >> 6));
      out += static_cast<char>(0x80 | (b & 0x3F));
    }
  }
  return out;
}

// A PC-character-set terminal's row: each byte the terminal holds shown as
// the PC character set draws it.
std::u32string AsPcCharacters(std::u32string row) {
  for (char32_t& c : row) c = door::Cp437ToUnicode(static_cast<uint8_t>(c));
  return row;
}

std::string Utf8(const std::u32string& text) {
  std::string out;
  for (const char32_t c : text) {
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else {
      out += "<U+" + std::to_string(static_cast<unsigned>(c)) + ">";
    }
  }
  return out;
}

class CharsetTest : public GameTest {
 protected:
  void TearDown() override {
    ::unsetenv("KX50_CHARSET");
    GameTest::TearDown();
  }
  // The bytes of a status screen drawn after the call set-up read
  // KX50_CHARSET=value.
  std::string StatusScreenWith(const char* value) {
    ::setenv("KX50_CHARSET", value, 1);
    door::ReadDropFile("COM1");
    w.caller.bytes.clear();
    game::RedrawScreen();
    return w.caller.bytes;
  }
};

// Row by row, the UTF-8 screen shows what the PC character set's screen shows,
// in the same colours; its bytes are UTF-8 throughout.
TEST_F(CharsetTest, StatusScreenInUtf8MatchesThePcScreen) {
  const std::string pc_bytes = StatusScreenWith("cp437");
  const std::string utf8_bytes = StatusScreenWith("utf-8");
  ASSERT_NE(pc_bytes.find('\xB3'), std::string::npos) << "the frame is drawn in PC bytes";
  for (const char ch : pc_bytes) {
    const auto b = static_cast<uint8_t>(ch);
    ASSERT_FALSE(b >= 0x80 && b < 0xA0) << "byte " << int(b) << " would be carried as a control";
  }
  EXPECT_EQ(utf8_bytes.find('\xB3'), std::string::npos) << "no PC byte left in the UTF-8 stream";

  const Screen pc(BytesAsCodePoints(pc_bytes));
  const Screen utf8(utf8_bytes);
  int drawn = 0;
  for (int r = 1; r <= 24; ++r) {
    const std::u32string expected = AsPcCharacters(pc.Row(r));
    EXPECT_EQ(utf8.Row(r), expected) << "row " << r << ": " << Utf8(utf8.Row(r)) << "\n    vs " << Utf8(expected);
    for (int c = 1; c <= 80; ++c) EXPECT_EQ(utf8.ColourAt(r, c), pc.ColourAt(r, c)) << r << "," << c;
    for (const char32_t c : expected) drawn += c > 0x7F ? 1 : 0;
  }
  EXPECT_GT(drawn, 100) << "the frame's characters were compared";
  EXPECT_EQ(utf8.Row(1)[39], U'\u2502') << "the frame at column 40";
  EXPECT_EQ(utf8.Row(1).find(U'\uFFFD'), std::u32string::npos) << "no broken UTF-8";
}

// What each setting sends for one message with frame characters and the byte
// 255; an unknown setting stops the call set-up with a line naming it.
TEST_F(CharsetTest, Settings) {
  struct Case {
    const char* value;
    std::string sent;
  };
  const Case cases[] = {
      {"utf-8", "\xE2\x94\x80\xE2\x95\x90 \xC2\xA0" "a"},
      {"UTF8", "\xE2\x94\x80\xE2\x95\x90 \xC2\xA0" "a"},
      {"cp437", "\xC4\xCD \xFF" "a"},
      {"", "\xC4\xCD \xFF" "a"},
  };
  for (const Case& c : cases) {
    ::setenv("KX50_CHARSET", c.value, 1);
    door::ReadDropFile("COM1");
    w.caller.bytes.clear();
    door::ShowMessage("\xC4\xCD \xFF" "a");
    EXPECT_NE(w.caller.bytes.find(c.sent + "\r\n\r"), std::string::npos) << c.value;
  }
  ::setenv("KX50_CHARSET", "latin1", 1);
  try {
    door::ReadDropFile("COM1");
    ADD_FAILURE() << "latin1 was taken";
  } catch (const RunError& e) {
    EXPECT_EQ(e.code(), kIllegalFunctionCall);
    EXPECT_NE(std::string(e.what()).find("KX50_CHARSET=latin1"), std::string::npos) << e.what();
  }
}

// Typing is unchanged: the bytes of a UTF-8 character are ignored, the
// letters around them are the answer.
TEST_F(CharsetTest, InputUnchanged) {
  ::setenv("KX50_CHARSET", "utf-8", 1);
  door::ReadDropFile("COM1");
  w.Type("y\xC3\xA9s\r").HangUp();
  door::AskLine("Answer? ");
  EXPECT_EQ(answer.str(), "ys");
}

}  // namespace
}  // namespace kx::testing
