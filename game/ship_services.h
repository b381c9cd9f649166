// Three services of the advanced options: the RamScoop, the path finder and
// fighters by mail order.
#pragma once

#include "game/step_loop.h"

namespace kx::game {

// RamScoop: each scoop turns 1000 grams of fuel into 0..2299 grams (0..3299
// in one use of the option in fifty), after a short pause, while the caller
// says yes and 1000 grams are left. The fuel is saved with the next save.
Step RamScoopCommand();
// Path finder: asks for a sector of the galaxy until one is given; the ship's
// own sector and its neighbours are answered here, any other target by
// kxlib's PATHFIND, whose line is shown before the pause.
Step PathFinderCommand();
// Mail order: fighters at 500 gAu each plus 2500 shipping an order, up to a
// fifth of them possibly lost on the way (one order in five); saved.
Step MailOrderCommand();

}  // namespace kx::game
