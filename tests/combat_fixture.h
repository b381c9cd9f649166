// A game in progress for the fights of the Attack and Land commands: the
// caller (slot 1) and a second ship (slot 2, "Victim Ship") listed in sector 1,
// the game's draws replayed to predict fights, and the records edited.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "game/combat.h"
#include "game/step_loop.h"
#include "store/numbers.h"
#include "store/random.h"
#include "tests/game_fixture.h"

namespace kx::testing {

using Lines = std::vector<std::string>;

inline std::string N(double x) { return NumText(x); }

inline Lines Cat(std::initializer_list<Lines> parts) {
  Lines all;
  for (const Lines& p : parts) all.insert(all.end(), p.begin(), p.end());
  return all;
}

// The game's draws replayed with a copy of its generator.
struct Draws {
  explicit Draws(uint64_t seed) : rnd(seed) {}
  float Next() { return static_cast<float>(rnd.Rnd()); }
  // The exchange loop, one draw an exchange: a unit of side a below p.
  std::pair<float, float> Fight(float a, float b, float p, float a_stop, float b_stop) {
    while (a > a_stop && b > b_stop) {
      if (Next() < p) {
        a -= 1;
      } else {
        b -= 1;
      }
    }
    return {a, b};
  }
  Random rnd;
};

// The first seed from 1 on whose draws satisfy pred.
inline uint64_t SeedWith(const std::function<bool(Draws&)>& pred) {
  for (uint64_t s = 1; s < 2000000; ++s) {
    Draws d(s);
    if (pred(d)) return s;
  }
  ADD_FAILURE() << "no seed found";
  return 1;
}

// Whether sector record r lists slot.
inline int ListedTimes(const store::SectorRecord& r, int slot) {
  int n = 0;
  for (int k = 1; k <= 12; ++k) n += r.occupants(k) == slot;
  return n;
}

class CombatTest : public GameTest {
 protected:
  static constexpr int kVictim = 2;

  void SetUp() override {
    GameTest::SetUp();
    game.AddPlayer(kVictim, "Victim Player", "Victim Ship");
  }
  // Moves ship slot from sector 1's list into sector s's and its record there.
  void MoveShip(int slot, int s) {
    EditSector(1, [&](store::SectorRecord& r) {
      for (int k = 1; k <= 12; ++k) if (r.occupants(k) == slot) r.occupants(k) = 0;
    });
    EditSector(s, [&](store::SectorRecord& r) {
      for (int k = 1; k <= 12; ++k) {
        if (r.occupants(k) == 0) {
          r.occupants(k) = static_cast<int16_t>(slot);
          break;
        }
      }
    });
    EditPlayer(slot, [&](store::PlayerRecord& p) { p.sector = static_cast<int16_t>(s); });
  }
  // Another player's fighters stationed in sector s.
  void Group(int s, float count, const std::string& password, int16_t pattern = 0, int16_t owner = kVictim) {
    StationGroup(s, owner, count, password, pattern);
  }
  // Loads the files into the state (then `between` edits the files behind
  // the game's back), seeds the generator and plays from first to the
  // hang-up; returns the window lines of the play.
  Lines PlayFrom(game::Step first, uint64_t seed = 1, const std::function<void()>& between = {}) {
    Reload();
    if (between) between();
    return PlayLines(first, seed);
  }
  // The same, the keys typed first.
  Lines PlayTyping(game::Step first, std::initializer_list<std::string> keys, uint64_t seed = 1,
                   const std::function<void()>& between = {}) {
    for (const std::string& k : keys) w.Type(k + "\r");
    return PlayFrom(first, seed, between);
  }
  // Attack, the victim chosen from the list, the keys typed after; the lines
  // after the list's two.
  Lines AttackVictim(std::initializer_list<std::string> keys, uint64_t seed = 1) {
    w.Type("y\r");
    const Lines lines = PlayTyping({game::AttackCommand}, keys, seed);
    EXPECT_GE(lines.size(), 2u);
    if (lines.size() < 2) return lines;
    EXPECT_EQ(lines[0], "Players you can attack:");
    EXPECT_EQ(lines[1].substr(0, 14), "Victim Ship (V");
    return Lines(lines.begin() + 2, lines.end());
  }
};

}  // namespace kx::testing
