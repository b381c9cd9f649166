// Moving between sectors.
#pragma once

namespace kx::game {

// The fuel one move costs now, in grams: cargo, holds, fighters and armor, the
// switched-on detection gear and the crystal hull's rules.
float ComputeMoveCost();

}  // namespace kx::game
