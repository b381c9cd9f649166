// Signing the caller on: finding or adding the player's record, naming a ship,
// telling the owner of a destroyed ship what happened, and the first look at
// the status screen.
#pragma once

#include <string>

#include "game/step_loop.h"

namespace kx::game {

// Finds the caller's record by name (or adds one in the first free slot) and
// deals with a destroyed ship; then the status screen.
Step SignOn();

// The first slot of players.fil whose name is name24 (24 characters, compared
// byte for byte); else the first free slot ("*") as a negative number; 0 when
// there is neither. The file is read in one pass, a block of records at once.
int FindPlayerSlot(const std::string& name24);

// Asks for a ship name until one is confirmed, then rebuilds the caller's
// record with the starting values (the player name, the reserved bytes and
// the kills survive) and writes it.
void NameShip();

// What sign-on tells the owner of a ship whose fighters hold marker (a
// destroyed ship); true when the ship was destroyed today and may not play.
bool TellDestroyed(float marker);
// The caller's record on file has been marked destroyed by another node while
// the caller played: the caller is told as at sign-on and the call ends.
[[noreturn]] void EndCallOfShipDestroyedElsewhere();
// "Sector 1 is full. Please inform Sysop.", then the call ends.
[[noreturn]] void EndWithSectorOneFull();
// "Player file is full. Please inform Sysop.", then the call ends.
[[noreturn]] void EndWithFullPlayerFile();

}  // namespace kx::game
