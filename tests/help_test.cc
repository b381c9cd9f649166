// Help at the main prompt: H shows what the commands do, page by page, each
// page's lines all on the caller's screen when its pause comes; then the
// prompt comes back.
#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "game/help.h"
#include "game/menus.h"
#include "tests/game_fixture.h"

namespace kx::testing {
namespace {

const std::string kPause = "Hit <RETURN> to continue...";
const std::string kMainPromptText = "Option (H=help)?";

class HelpTest : public GameTest {
 protected:
  // The caller's message window (rows 17-23) after bytes.
  static std::vector<std::string> WindowAfter(const std::string& bytes) {
    Caller screen;
    screen.Receive(bytes);
    std::vector<std::string> rows;
    for (int r = 17; r <= 23; ++r) rows.push_back(screen.Row(r));
    return rows;
  }
  static bool Holds(const std::vector<std::string>& rows, const std::string& line) {
    for (const std::string& row : rows) {
      if (row == TrimRight(line)) return true;
    }
    return false;
  }
};

class HelpKeyTest : public HelpTest, public ::testing::WithParamInterface<const char*> {};

// H and h show the help; at every pause each help line shown since the last
// one is still on the screen; the main prompt follows the last page.
TEST_P(HelpKeyTest, PagedSoThatEveryLineIsOnScreenAtItsPause) {
  {
    w.Type(std::string(GetParam()) + "\r");
    for (int i = 0; i < 10; ++i) w.Type("\r");
    Play({game::MainPrompt});
    const std::string& sent = w.caller.bytes;

    std::vector<std::string> all;
    std::size_t from = 0;
    int pauses = 0;
    for (auto at = sent.find(kPause); at != std::string::npos; at = sent.find(kPause, at + 1)) {
      ++pauses;
      const std::vector<std::string> page = WindowLines(sent.substr(from, at - from));
      const std::vector<std::string> rows = WindowAfter(sent.substr(0, at + kPause.size()));
      for (const std::string& line : page) {
        if (line.rfind(kMainPromptText, 0) == 0 || line.rfind(kPause, 0) == 0) continue;
        EXPECT_TRUE(Holds(rows, line)) << "pause " << pauses << " lost: " << line;
        EXPECT_LE(line.size(), 79u) << line;
        all.push_back(line);
      }
      from = at + kPause.size();
    }
    EXPECT_GE(pauses, 2) << "more than one page";
    EXPECT_GE(all.size(), 10u);
    // The pauses are followed by the prompt again, and then only prompts:
    // the keys after the help ask again.
    const std::vector<std::string> after = WindowLines(sent.substr(from));
    ASSERT_GE(after.size(), 2u);
    EXPECT_EQ(after[1].rfind(kMainPromptText, 0), 0u) << after[1];
    EXPECT_EQ(Count(sent, kPause), pauses);

    // Every command of the menu is told, and fuel and gold.
    std::string text;
    for (const std::string& line : all) text += line + "\n";
    for (const char k : std::string("MALPCFRIDQO")) {
      EXPECT_TRUE(std::regex_search(text, std::regex(std::string("(^|\\s)") + k + "  [A-Z]")))
          << "no help for " << k;
    }
    EXPECT_NE(text.find("Fuel"), std::string::npos);
    EXPECT_NE(text.find("Gold"), std::string::npos);
    EXPECT_NE(text.find("advanced options"), std::string::npos);
  }
}

INSTANTIATE_TEST_SUITE_P(Keys, HelpKeyTest, ::testing::Values("h", "H", "Help"));

// The help changes nothing of the game and hands over to the main prompt.
TEST_F(HelpTest, HandsBackToTheMainPrompt) {
  const float fuel_before = game::fuel;
  w.Type("\r\r\r\r");
  const game::Step next = game::HelpCommand();
  EXPECT_EQ(next.run, &game::MainPrompt);
  EXPECT_EQ(game::fuel, fuel_before);
}

}  // namespace
}  // namespace kx::testing
