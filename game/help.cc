#include "game/help.h"

#include <cstddef>
#include <span>

#include "door/door.h"
#include "game/menus.h"

namespace kx::game {

namespace {

// The message window has seven rows, and each line blanks the row after it:
// the pause takes one row and blanks the next, so five rows above it keep
// their lines until the caller has read them.
constexpr std::size_t kPageLines = 5;

// The help, one message line each (at most 79 characters), page by page.
constexpr const char* kPage1[] = {
    "M  Move to a sector connected to this one; every move costs fuel.",
    "A  Attack a ship or sector fighters here; a rebel may attack the Armageddon.",
    "L  Land on the planet here and load its goods free (or attack a colony).",
    "P  Call at the port: trade goods, or buy fuel and gear at a Class 5 port.",
    "C  Found a colony where there is no planet (20,000 gAu), or upgrade your own.",
};
constexpr const char* kPage2[] = {
    "F  Station fighters in this sector.    R  Report on your stationed fighters.",
    "I  Info on your ship, and what a move and a port call cost.",
    "D  Redo the screen.    Q  Quit (not at a Class 5 port with over 1200 g fuel).",
    "O  The advanced options: gamble, scan, warp, rebel, stasis fields, other",
    "   players, fighters by mail order, mines, ramscoop, path finder, vampire trap.",
};
constexpr const char* kPage3[] = {
    "Fuel, in grams, drives the ship: moves, port calls, scans and lasers burn it.",
    "Gold, in grams (gAu), buys goods, fuel, fighters and gear.",
    "Load goods free on planets; sell them at ports that buy them, for double.",
    "Type a command's letter at the prompt; M leaves the advanced options.",
};
constexpr std::span<const char* const> kPages[] = {kPage1, kPage2, kPage3};
static_assert(std::size(kPage1) <= kPageLines && std::size(kPage2) <= kPageLines &&
              std::size(kPage3) <= kPageLines);

}  // namespace

Step HelpCommand() {
  for (const std::span<const char* const> page : kPages) {
    for (const char* line : page) door::ShowMessage(line);
    door::PressReturn();
  }
  return {MainPrompt};
}

}  // namespace kx::game
