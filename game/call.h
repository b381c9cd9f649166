// One call of the game, from the BBS starting kx50 to the caller's return.
#pragma once

#include <string_view>

#include "door/door.h"
#include "game/kxlib_binding.h"

namespace kx::game {

// Plays one call on the given seams with the bound kxlib; returns the
// program's exit status. command_line is kx50's (the caller's line in its
// first four characters).
int RunCall(const door::Seams& seams, const KxlibBinding& kxlib, std::string_view command_line);

}  // namespace kx::game
