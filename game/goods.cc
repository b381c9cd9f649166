#include "game/goods.h"

#include <cmath>
#include <span>

#include "game/game_state.h"
#include "game/record_files.h"
#include "store/codec.h"
#include "store/numbers.h"
#include "store/save_path.h"
#include "store/shared_blocks.h"

namespace kx::game {
namespace {

constexpr const char* kGoodsNames[4] = {"Food", "Minerals", "Electronics", "Computers"};
constexpr int kBasePrices[4] = {8, 13, 18, 23};  // gAu per hold

// Byte positions of planet_goods(1) and port_goods(1) in a sector record; the
// four counts follow each other, two bytes each.
constexpr int kPlanetGoodsAt = 11;
constexpr int kPortGoodsAt = 33;

}  // namespace

const char* GoodsName(int k) { return kGoodsNames[k - 1]; }
int BasePrice(int k) { return kBasePrices[k - 1]; }

int FreeHolds() { return holds - (cargo(1) + cargo(2) + cargo(3) + cargo(4)); }

int16_t PortCost() { return CInt(cargo(1) + cargo(2) + cargo(3) + cargo(4) + 2 * holds + 200); }

bool TakeGoods(Stock stock, int k, int n) {
  // This node's own changes of the sector are on file before the check.
  SaveSector();
  const int at = (stock == Stock::kPort ? kPortGoodsAt : kPlanetGoodsAt) + 2 * (k - 1);
  bool taken = false;
  store::UpdateRecord(SectorFile(), sector, [&](std::span<uint8_t> record) {
    uint8_t* field = record.data() + at - 1;
    const int on_file = store::DecodeInt(field);
    if (on_file < n) return false;
    store::EncodeInt(static_cast<int16_t>(on_file - n), field);
    taken = true;
    return true;
  });
  // The state and the next save's base: the record as it is now.
  LoadSector();
  return taken;
}

double AnswerCount() { return std::floor(NumValue(answer.view())); }

}  // namespace kx::game
