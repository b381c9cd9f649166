// Moving between sectors: the cost, the Move command and the way from one
// sector to the next with its Energy Vampires and Imperial Berserkers.
#pragma once

#include <cstdint>

#include "game/step_loop.h"

namespace kx::game {

// The fuel one move costs now, in grams: cargo, holds, fighters and armor, the
// switched-on detection gear and the crystal hull's rules.
float ComputeMoveCost();
// Move: a damaged ship may implode; the fuel, the target ("Move to? ") and its
// place are checked; then the way to the target.
Step MoveShip();
// Leaves the sector for target: the vampires' and the Empire's chances on the
// way, the ship listed in the new sector (a random sector while it is full),
// then the arrival. Move and Retreat end here.
Step LeaveAndEnter(int16_t target);

}  // namespace kx::game
