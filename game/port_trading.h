// Docking at a port: the fuel charge, then trading goods at a goods port
// (classes 1-4) or the shipyard at a Class 5 port.
#pragma once

#include "game/step_loop.h"

namespace kx::game {

// Port: docks for the docking charge in fuel (paid before anything else and
// never refunded); at a Class 5 port the shipyard follows. At a goods port the
// caller sells each good the port buys, then is asked once how many holds of
// the port's own good to buy. Every trade is written at once, the port's
// stock and the ship's gold and cargo together; then the main prompt.
Step PortCommand();

}  // namespace kx::game
