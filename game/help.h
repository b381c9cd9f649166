// Help at the main prompt: what each command of the menu does, how to reach
// the advanced options, and what fuel and gold are for.
#pragma once

#include "game/step_loop.h"

namespace kx::game {

// The help lines in the message window, a page at a time, each page ended by
// the pause while all its lines are still on the screen; then the main prompt.
Step HelpCommand();

}  // namespace kx::game
