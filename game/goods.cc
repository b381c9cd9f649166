/*
 * Prices the four goods and takes them out of the current sector's stock. TakeGoods does the
 * checked subtraction inside one UpdateCurrentSector callback; TakeGoodsAndSave adds a
 * compensating step for a ship save that fails.
 */
#include "game/goods.h"

#include "game/game_state.h"
#include "game/sector_update.h"
#include "store/numbers.h"
#include "store/shared_blocks.h"

namespace kx::game {
namespace {

constexpr const char* kGoodsNames[4] = {"Food", "Minerals", "Electronics", "Computers"};
constexpr int kBasePrices[4] = {8, 13, 18, 23};  // gAu per hold

}  // namespace

const char* GoodsName(int k) { return kGoodsNames[k - 1]; }
int BasePrice(int k) { return kBasePrices[k - 1]; }

int FreeHolds() { return holds - (cargo(1) + cargo(2) + cargo(3) + cargo(4)); }

int16_t PortCost() { return CInt(cargo(1) + cargo(2) + cargo(3) + cargo(4) + 2 * holds + 200); }

bool TakeGoods(Stock stock, int k, int n) {
  return UpdateCurrentSector([&](store::SectorRecord& r) {
    int16_t& on_file = stock == Stock::kPort ? r.port_goods(k) : r.planet_goods(k);
    if (on_file < n) return false;
    on_file = static_cast<int16_t>(on_file - n);
    return true;
  });
}

bool TakeGoodsAndSave(Stock stock, int k, int n, const std::function<void()>& save) {
  if (!TakeGoods(stock, k, n)) return false;
  WriteOrUndo(save, [&] {
    // The undo adds n to the count now on file instead of restoring the old one, so takes by other
    // nodes survive: 10 less 4 is 6, another node takes 1, the undo gives 9.
    UpdateCurrentSector([&](store::SectorRecord& r) {
      int16_t& on_file = stock == Stock::kPort ? r.port_goods(k) : r.planet_goods(k);
      on_file = static_cast<int16_t>(on_file + n);
      return true;
    });
  });
  return true;
}

}  // namespace kx::game
