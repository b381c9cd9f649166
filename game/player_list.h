// The list of the other players: names, live or dead, kills and strength.
#pragma once

#include "game/step_loop.h"

namespace kx::game {

// Others: every other player slot in use (live ships only, when asked), a
// line each; a pause after every five lines, so that each line is still on
// the screen when the caller is asked to go on, and one at the end. Then the
// advanced prompt.
Step PlayerListCommand();

}  // namespace kx::game
