// The four goods, the docking charge and the one way a trade takes goods from
// the current sector's stock: goods are counts that several nodes lower at
// once, so a take is checked against the record on file under its lock.
#pragma once

#include <cstdint>
#include <functional>

namespace kx::game {

// Goods 1-4 (cargo(k), planet_goods(k), port_goods(k)): name and base price
// in gAu per hold. A port sells its own good at the base price and pays
// twice the base price for the others.
const char* GoodsName(int k);
int BasePrice(int k);

// Holds not filled with goods: holds less the four cargo counts.
int FreeHolds();

// The docking charge in grams: the cargo, two a hold and 200, in the game's
// 16-bit integers (a sum beyond them is an "Overflow" run-time error).
int16_t PortCost();

// Where a take draws goods from: the port's or the planet's stock.
enum class Stock { kPort, kPlanet };

// Takes n holds of good k from the stock of the current sector in one locked
// step, only when the record on file still holds n or more (so no stock ever
// goes below 0, whatever other nodes take). The sector state's changes are
// saved first; afterwards the sector state (and the base of the next
// SaveSector) is the record on file. False: nothing was taken.
bool TakeGoods(Stock stock, int k, int n);
// Takes n holds of good k from the stock, then saves the ship through save
// (its cargo and gold changed for them); should that save fail, the goods go
// back into the stock and the error goes on. False: nothing was taken (save
// does not run).
bool TakeGoodsAndSave(Stock stock, int k, int n, const std::function<void()>& save);

}  // namespace kx::game
