// What kx50 does from the BBS starting it to the caller's sign-on: the
// configuration, the drop file and line, the banner, the galaxy files and the
// connection table, and the daily maintenance on the first call of a new day.
#pragma once

#include <string_view>

#include "game/kxlib_binding.h"
#include "game/step_loop.h"

namespace kx::game {

// Remembers what start-up needs: kx50's command line and the bound kxlib.
void PrepareStartUp(std::string_view command_line, const KxlibBinding& kxlib);
// The kxlib PrepareStartUp remembered, for the path finder.
const KxlibBinding& BoundKxlib();

// The first step of a call.
Step StartUp();

}  // namespace kx::game
