// One long game played in-process, touching every command of both menus, then
// replayed once per question it asks with the carrier dropping at that
// question: the call ends cleanly, the files hold what the game had saved
// when the question was asked, and the returning caller finds the ship where
// its record says.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <optional>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "game/call.h"
#include "game/game_state.h"
#include "store/codec.h"
#include "store/records.h"
#include "tests/call_harness.h"
#include "tests/game_fixture.h"
#include "tests/game_folder.h"

namespace kx::testing {
namespace {

// Each answer of the script, one per question, in the order asked.
const char* const kAnswers[] = {
    "",                                                     // sign-on's pause
    "h", "", "", "",                                        // help, three pages
    "a", "y", "f", "10",                                    // attack the other ship with fighters
    "f", "20", "n", "pw1",                                  // station fighters here
    "r", "",                                                // fighter report
    "m", "2", "p", "5",                                     // buy food at the Class 1 port
    "m", "1", "m", "3", "n", "p", "3", "7",                 // pass the vortex by; sell food, buy minerals
    "m", "7", "p", "n", "2", "10", "0", "5", "100", "n", "n", "n", "n", "n",  // shipyard
    "m", "3", "n", "m", "6", "l", "5", "5", "5", "5",       // land and take planet goods
    "m", "3", "n", "m", "7", "m", "8",                      // on to the empty sector
    "c", "y", "c", "p", "2600", "c", "d", "4",              // found a colony, invest, defend
    "o", "t", "y", "sfpw", "100", "100", "t", "y",          // place a stasis field, open it
    "e", "l", "9", "2", "e", "d", "9",                      // launch mines, disrupt signal
    "e", "t",                                               // minesweeper on
    "s", "n", "n", "9", "l",                                // low-power scan
    "s", "n", "y", "", "",                                  // Auto-Detect on, the sector again
    "o", "g", "y", "3", "7", "8", "123", "n", "100", "0",   // lottery tickets, the third wins; the bet
    "w", "y", "10", "n", "n", "", "",                       // pinpoint warp to sector 10, past the vortex twice
    "o", "a", "y", "n",                                     // RamScoop
    "b", "3",                                               // mail-order fighters
    "o", "y", "",                                           // the player list
    "p", "4", "",                                           // the path finder
    "v", "m",                                               // vampire trap on, back to the main menu
    "m", "1", "", "",                                       // home
    "m", "4", "a", "5", "r", "", "",                        // the rival's fighters: attack, retreat
    "m", "4", "c", "3", "p", "rivalpw", "", "",             // commandeer fails, the password
    "m", "1", "", "",                                       // home
    "f", "y", "0", "", "",                                  // take the fighters back aboard
    "r", "i", "d", "", "",                                  // report, Info, Redo
    "o", "r", "n", "m",                                     // Rebel declined
    "q", "y", "n",                                          // Quit, the emergency warp left off
};
constexpr int kQuestions = static_cast<int>(std::size(kAnswers));

// The bytes of the game's shared files, by file name.
using Snapshot = std::map<std::string, std::string>;
const char* const kFiles[] = {"players.fil", "galmap.fil", "lottery.fil", "kx50info"};

Snapshot TakeSnapshot(const GameFolder& game) {
  Snapshot s;
  for (const char* f : kFiles) s[f] = ReadFile(game.File(f));
  return s;
}

// Writes each field of a record as "name=value", named by its byte position.
class FieldText {
 public:
  FieldText(const std::map<int, std::string>& names, std::vector<std::pair<std::string, std::string>>& out)
      : names_(names), out_(out) {}
  void Int(int pos, const int16_t& v) const { Put(pos, std::to_string(v)); }
  void Single(int pos, const float& v) const {
    std::ostringstream t;
    t << v;
    Put(pos, t.str());
  }
  void Text(int pos, int, const std::string& v) const { Put(pos, "\"" + v + "\""); }
  template <std::size_t N>
  void Raw(int pos, const std::array<uint8_t, N>& v) const {
    Put(pos, std::string(v.begin(), v.end()));
  }
  template <std::size_t N>
  void Ints(int pos, const Table<int16_t, N>& t) const {
    for (std::size_t i = 0; i < N; ++i) Put(pos, std::to_string(t.items[i]), static_cast<int>(i) + 1);
  }

 private:
  void Put(int pos, std::string value, int index = 0) const {
    auto at = names_.find(pos);
    std::string name = at == names_.end() ? "byte " + std::to_string(pos) : at->second;
    if (index) name += "(" + std::to_string(index) + ")";
    out_.emplace_back(name, std::move(value));
  }
  const std::map<int, std::string>& names_;
  std::vector<std::pair<std::string, std::string>>& out_;
};

const std::map<int, std::string> kPlayerNames = {
    {1, "player_name"}, {25, "ship_name"}, {49, "reserved_49"}, {61, "ship_class"}, {63, "sector"},
    {65, "fuel"}, {69, "gold"}, {73, "fighters"}, {77, "armor"}, {81, "holds"}, {83, "cargo"},
    {91, "mines"}, {93, "hull_colour"}, {95, "laser_shield"}, {99, "equipment"}, {113, "unused_113"},
    {115, "previous_sector"}, {117, "kills"}, {119, "rebel_strength"}, {123, "imperial_berserkers"},
    {127, "cruiser_sector"}};
const std::map<int, std::string> kSectorNames = {
    {1, "planet_owner"}, {3, "planet_production"}, {11, "planet_goods"}, {19, "colony_defence"},
    {23, "port_class"}, {25, "port_restock"}, {33, "port_goods"}, {41, "fighter_owner"},
    {43, "fighter_count"}, {47, "fighter_password"}, {59, "attack_pattern"}, {61, "sector_mines"},
    {63, "stasis_owner"}, {65, "stasis_fuel"}, {69, "stasis_gold"}, {73, "stasis_password"},
    {85, "occupants"}};
const std::map<int, std::string> kLotteryNames = {
    {1, "jackpot"}, {5, "winning_number"}, {7, "last_winner"}, {31, "last_win"}};
const std::map<int, std::string> kInfoNames = {{1, "first 2 bytes"}, {3, "rest"}};

template <class R>
std::vector<std::pair<std::string, std::string>> Fields(const std::string& bytes, int n,
                                                        const std::map<int, std::string>& names) {
  std::vector<std::pair<std::string, std::string>> out;
  const auto* p = reinterpret_cast<const uint8_t*>(bytes.data()) + static_cast<std::size_t>(n - 1) * R::kLength;
  const R r = store::Decode<R>(std::span<const uint8_t>(p, R::kLength));
  R::Fields(FieldText(names, out), r);
  return out;
}

template <class R>
std::vector<std::pair<std::string, std::string>> FieldsOf(const R& r, const std::map<int, std::string>& names) {
  std::vector<std::pair<std::string, std::string>> out;
  R::Fields(FieldText(names, out), r);
  return out;
}

// Every field where the record held in memory differs from the one on file,
// as "what field: memory value, file value", one line each.
template <class R>
std::string HeldDifferences(const std::string& what, const R& held, const R& file,
                            const std::map<int, std::string>& names) {
  const auto x = FieldsOf(held, names), y = FieldsOf(file, names);
  std::string out;
  for (std::size_t i = 0; i < x.size(); ++i) {
    if (x[i].second != y[i].second) {
      out += what + " " + x[i].first + ": memory " + x[i].second + ", file " + y[i].second + "\n";
    }
  }
  return out;
}

// The first field that differs between two snapshots, as "file record n
// field: was -> now"; "" when they are the same.
std::string FirstDifference(const Snapshot& want, const Snapshot& got) {
  for (const char* f : kFiles) {
    const std::string& a = want.at(f);
    const std::string& b = got.at(f);
    if (a.size() != b.size()) return std::string(f) + ": " + std::to_string(a.size()) + " bytes, now " +
                                     std::to_string(b.size());
    const std::string file = f;
    const int length = file == "players.fil" ? 128 : file == "galmap.fil" ? 108 : file == "lottery.fil" ? 34 : 62;
    for (int n = 1; n * length <= static_cast<int>(a.size()); ++n) {
      std::vector<std::pair<std::string, std::string>> x, y;
      if (file == "players.fil") {
        x = Fields<store::PlayerRecord>(a, n, kPlayerNames);
        y = Fields<store::PlayerRecord>(b, n, kPlayerNames);
      } else if (file == "galmap.fil") {
        x = Fields<store::SectorRecord>(a, n, kSectorNames);
        y = Fields<store::SectorRecord>(b, n, kSectorNames);
      } else if (file == "lottery.fil") {
        x = Fields<store::LotteryRecord>(a, n, kLotteryNames);
        y = Fields<store::LotteryRecord>(b, n, kLotteryNames);
      } else {
        x = Fields<store::MaintenanceRecord>(a, n, kInfoNames);
        y = Fields<store::MaintenanceRecord>(b, n, kInfoNames);
        if (n == 1 && a.substr(0, 62) != b.substr(0, 62)) return file + " record 1 changed";
        if (n == 1) continue;
      }
      for (std::size_t i = 0; i < x.size(); ++i) {
        if (x[i] != y[i]) {
          return file + " record " + std::to_string(n) + " " + x[i].first + ": " + x[i].second + " -> " + y[i].second;
        }
      }
    }
  }
  return "";
}

store::PlayerRecord PlayerIn(const Snapshot& s, int slot) {
  const auto* p = reinterpret_cast<const uint8_t*>(s.at("players.fil").data()) + (slot - 1) * 128;
  return store::Decode<store::PlayerRecord>(std::span<const uint8_t>(p, 128));
}
store::SectorRecord SectorIn(const Snapshot& s, int n) {
  const auto* p = reinterpret_cast<const uint8_t*>(s.at("galmap.fil").data()) + (n - 1) * 108;
  return store::Decode<store::SectorRecord>(std::span<const uint8_t>(p, 108));
}
// How many places of all sectors list slot.
int Listings(const Snapshot& s, int slot) {
  int n = 0;
  for (int k = 1; k <= GameFolder::kSectors; ++k) {
    for (int16_t o : SectorIn(s, k).occupants.items) n += o == slot;
  }
  return n;
}

// The galaxy of every run: the caller rich and well equipped, another ship in
// sector 1 to fight.
void MakeGalaxy(GameFolder& game) {
  std::ofstream(game.File("kx.def")) << "Test Caller\n9600\n3600\n";
  store::PlayerRecord me = game.AddPlayer(1, "Test Caller", "Test Ship");
  me.gold = 900000;
  me.fuel = 900000;
  me.fighters = 500;
  me.mines = 20;
  me.holds = 40;
  me.ship_class = 3;
  me.equipment(store::scanner_level) = 3;
  me.equipment(store::stasis_gear) = 2;
  me.equipment(store::trap_gear) = 3;
  me.equipment(store::warp_level) = 3;
  me.equipment(store::mine_gear) = 2;
  me.equipment(store::laser_class) = 1;
  game.WritePlayer(1, me);
  store::PlayerRecord rival = game.AddPlayer(2, "Rival Pilot", "Rival Ship");
  rival.fighters = 3;
  game.WritePlayer(2, rival);
  // The rival's fighters wait in sector 4, on the way home.
  store::SectorRecord four = game.ReadSector(4);
  four.fighter_owner = 2;
  four.fighter_count = 30;
  four.fighter_password = store::FixedText("rivalpw", 12);
  four.attack_pattern = 0;
  game.WriteSector(4, four);
}

int Play(CallWorld& w) {
  static const game::KxlibBinding kxlib = game::KxlibBinding::LoadFrom(KXLIB_PATH);
  return game::RunCall(w.seams(), kxlib, "COM1");
}

// The caller's ship and its current sector as the game holds them in memory,
// as records; the names and bytes 1-60 of the ship are not player state and
// come from the file.
struct Held {
  int slot = 0;  // player_slot; 0: no player signed on yet
  store::PlayerRecord ship;
  store::SectorRecord here;  // the sector state, of sector ship.sector
};

Held HeldNow(const std::string& players) {
  Held h;
  h.slot = kx::player_slot;
  if (h.slot < 1 || static_cast<std::size_t>(h.slot) * 128 > players.size()) return Held{};
  const auto* p = reinterpret_cast<const uint8_t*>(players.data()) + static_cast<std::size_t>(h.slot - 1) * 128;
  h.ship = store::Decode<store::PlayerRecord>(std::span<const uint8_t>(p, 128));
  store::PlayerRecord& r = h.ship;
  r.ship_name = store::FixedText(game::ship_name.str(), 24);
  r.ship_class = game::ship_class;
  r.sector = kx::sector;
  r.fuel = game::fuel;
  r.gold = game::gold;
  r.fighters = game::fighters;
  r.armor = game::armor;
  r.holds = game::holds;
  r.cargo = game::cargo;
  r.mines = game::mines;
  r.hull_colour = game::hull_colour;
  r.laser_shield = game::laser_shield;
  r.equipment = game::equipment;
  r.unused_113 = game::unused_113;
  r.previous_sector = game::previous_sector;
  r.kills = game::kills;
  r.rebel_strength = game::rebel_strength;
  r.imperial_berserkers = game::imperial_berserkers;
  r.cruiser_sector = game::cruiser_sector;
  store::SectorRecord& s = h.here;
  s.planet_owner = game::planet_owner;
  s.planet_production = game::planet_production;
  s.planet_goods = game::planet_goods;
  s.colony_defence = game::colony_defence;
  s.port_class = game::port_class;
  s.port_restock = game::port_restock;
  s.port_goods = game::port_goods;
  s.fighter_owner = game::fighter_owner;
  s.fighter_count = game::fighter_count;
  s.fighter_password = store::FixedText(game::fighter_password.str(), 12);
  s.attack_pattern = game::attack_pattern;
  s.sector_mines = game::sector_mines;
  s.stasis_owner = game::stasis_owner;
  s.stasis_fuel = game::stasis_fuel;
  s.stasis_gold = game::stasis_gold;
  s.stasis_password = store::FixedText(game::stasis_password.str(), 12);
  s.occupants = game::occupants;
  return h;
}

// The whole game once: the snapshot and the prompt at each question.
struct FullRun {
  std::vector<Snapshot> at;           // at[k]: the files when question k waits (at[0] unused)
  std::vector<Held> held;             // held[k]: the ship and sector in memory then
  std::vector<std::string> prompt;    // the window line of question k
  std::vector<std::size_t> sent_at;   // sent_at[k]: bytes sent to the caller when question k waits
  Snapshot end;
  int status = -1;
  int answers = 0;
  std::string sent;
};

FullRun PlayWhole() {
  GameFolder game;
  MakeGalaxy(game);
  CallWorld w{&game.folder()};
  FullRun run;
  run.at.resize(kQuestions + 1);
  run.prompt.resize(kQuestions + 1);
  run.held.resize(kQuestions + 1);
  run.sent_at.resize(kQuestions + 1);
  bool signed_on = false;
  w.script.before_answer = [&](int k) {
    if (k > kQuestions) return;
    run.at[k] = TakeSnapshot(game);
    run.sent_at[k] = w.caller.bytes.size();
    const auto lines = WindowLines(w.caller.bytes);
    run.prompt[k] = lines.empty() ? "" : lines.back();
    // Sign-on's questions come before the status screen unpacks the record:
    // until the first menu prompt the game holds no ship of its own.
    signed_on = signed_on || run.prompt[k].starts_with("Option");
    if (signed_on) run.held[k] = HeldNow(run.at[k].at("players.fil"));
  };
  for (const char* a : kAnswers) w.Type(std::string(a) + "\r");
  w.HangUp();
  run.status = Play(w);
  run.answers = w.script.answers;
  run.end = TakeSnapshot(game);
  run.sent = w.caller.bytes;
  EXPECT_EQ(ReadFile(game.File("kx50.ERR")), "");
  return run;
}

const FullRun& Whole() {
  static const FullRun run = PlayWhole();
  return run;
}

TEST(HangUpEveryQuestion, TheScriptAnswersEveryQuestionAndQuits) {
  const FullRun& run = Whole();
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.answers, kQuestions) << "every answer taken by a question of its own";
  EXPECT_NE(run.sent.find("Now Exiting Kestrava..."), std::string::npos) << "the call ends with Quit";
  // The script reached the commands it is meant to touch.
  for (const char* text : {"You destroyed the enemy ship", " 20 fighters stationed.", "Buy how many holds of Food",
                           "Sell how many holds of Food", "Buy how many fighters at 300", "holds of Food, take how many",
                           "Daily production levels", " 4 units added", "Closing stasis field", "Opening stasis field",
                           "Mine successfully launched", "Disrupt signal sent.", "Low power scan of sector  9:",
                           "Your lucky number", "How much do you wish to bet?", "grams of fuel recovered",
                           "Order placed...", "Other players:", "Path found:", "These fighters are actually yours..",
                           "Total Kills:", "You have selected the Rebel option",
                           "Minesweeper is now ON", "Auto-Detect now ON", "Warping space...",
                           "Path found:  10- 1- 4", "The enemy lost ", "Commandeer attempt fails!!",
                           "Password acknowledged... proceed...", "Trap is now on."}) {
    EXPECT_NE(run.sent.find(text), std::string::npos) << text;
  }
}

TEST(HangUpEveryQuestion, GoodsAndFightersMoveWithoutBeingMadeOrLost) {
  const FullRun& run = Whole();
  int landings = 0, purchases = 0, stationings = 0;  // questions each ledger checked
  for (int k = 1; k <= kQuestions; ++k) {
    const Snapshot& before = run.at[k];
    const Snapshot& after = k < kQuestions ? run.at[k + 1] : run.end;
    const std::string& q = run.prompt[k];
    SCOPED_TRACE("question " + std::to_string(k) + ": " + q);
    const store::PlayerRecord a = PlayerIn(before, 1), b = PlayerIn(after, 1);
    // Cargo and the planets' goods: landing moves goods, it makes none.
    if (q.find("take how many") != std::string::npos) {
      int total_a = 0, total_b = 0;
      for (int s = 1; s <= GameFolder::kSectors; ++s) {
        for (int16_t g : SectorIn(before, s).planet_goods.items) total_a += g;
        for (int16_t g : SectorIn(after, s).planet_goods.items) total_b += g;
      }
      for (int16_t c : a.cargo.items) total_a += c;
      for (int16_t c : b.cargo.items) total_b += c;
      EXPECT_EQ(total_a, total_b);
      ++landings;
    }
    // Buying from a port: its stock and the holds together stay the same,
    // the gold paid is the price named.
    if (q.starts_with("Buy how many holds of ")) {
      int total_a = 0, total_b = 0;
      for (int s = 1; s <= GameFolder::kSectors; ++s) {
        for (int16_t g : SectorIn(before, s).port_goods.items) total_a += g;
        for (int16_t g : SectorIn(after, s).port_goods.items) total_b += g;
      }
      for (int16_t c : a.cargo.items) total_a += c;
      for (int16_t c : b.cargo.items) total_b += c;
      EXPECT_EQ(total_a, total_b);
      const int price = std::stoi(q.substr(q.find(" at ") + 4));
      const int bought = std::stoi(std::string(kAnswers[k - 1]));
      EXPECT_FLOAT_EQ(a.gold - b.gold, static_cast<float>(price * bought));
      ++purchases;
    }
    // Stationing and taking back: the ship's fighters and its groups.
    if (q.starts_with("Password (space for none)") || q.find("# to leave in this sector") != std::string::npos) {
      float fa = a.fighters, fb = b.fighters;
      for (int s = 1; s <= GameFolder::kSectors; ++s) {
        if (SectorIn(before, s).fighter_owner == 1) fa += SectorIn(before, s).fighter_count;
        if (SectorIn(after, s).fighter_owner == 1) fb += SectorIn(after, s).fighter_count;
      }
      EXPECT_FLOAT_EQ(fa, fb);
      ++stationings;
    }
    // Every answer: the ship listed exactly once, where its record says.
    EXPECT_EQ(Listings(after, 1), 1);
    int here = 0;
    for (int16_t o : SectorIn(after, b.sector).occupants.items) here += o == 1;
    EXPECT_EQ(here, 1);
  }
  EXPECT_EQ(landings, 4);
  EXPECT_EQ(purchases, 2);
  EXPECT_EQ(stationings, 3);
}

// The amounts the ledger follows, for the caller's ship and for what the
// commands move into the galaxy.
enum Amount { kGold, kFuel, kFighters, kMines, kFood, kMinerals, kElectronics, kComputers, kPortGoods,
              kPlanetGoods, kStasisGold, kStasisFuel, kOwnGroups, kRivalGroups, kDefence, kSectorMines,
              kJackpot, kRivalGold, kRivalFuel, kHolds, kArmor, kShield, kAmounts };
const char* const kAmountNames[kAmounts] = {
    "gold", "fuel", "fighters", "mines", "food", "minerals", "electronics", "computers", "port goods",
    "planet goods", "stasis gold", "stasis fuel", "own sector fighters", "rival sector fighters",
    "colony defence", "sector mines", "jackpot", "rival's gold", "rival's fuel", "holds", "armor",
    "laser shield"};
using Amounts = std::array<double, kAmounts>;

Amounts AmountsIn(const Snapshot& s) {
  Amounts a{};
  const store::PlayerRecord p = PlayerIn(s, 1);
  a[kGold] = p.gold;
  a[kFuel] = p.fuel;
  a[kFighters] = p.fighters;
  a[kMines] = p.mines;
  a[kHolds] = p.holds;
  a[kArmor] = p.armor;
  a[kShield] = p.laser_shield;
  a[kRivalGold] = PlayerIn(s, 2).gold;
  a[kRivalFuel] = PlayerIn(s, 2).fuel;
  for (int g = 0; g < 4; ++g) a[kFood + g] = p.cargo.items[g];
  for (int n = 1; n <= GameFolder::kSectors; ++n) {
    const store::SectorRecord r = SectorIn(s, n);
    for (int g = 0; g < 4; ++g) a[kPortGoods] += r.port_goods.items[g], a[kPlanetGoods] += r.planet_goods.items[g];
    a[kStasisGold] += r.stasis_gold;
    a[kStasisFuel] += r.stasis_fuel;
    if (r.fighter_owner == 1) a[kOwnGroups] += r.fighter_count;
    if (r.fighter_owner == 2) a[kRivalGroups] += r.fighter_count;
    a[kDefence] += r.colony_defence;
    a[kSectorMines] += r.sector_mines;
  }
  a[kJackpot] = store::Decode<store::LotteryRecord>(
                    std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(s.at("lottery.fil").data()), 34))
                    .jackpot;
  return a;
}

// The number written right after text in out; -1 when text is not there.
double NumberAfter(const std::string& out, const std::string& text) {
  const auto at = out.find(text);
  return at == std::string::npos ? -1 : std::atof(out.c_str() + at + text.size());
}

// What the answers since the last check may change: each amount lies in
// [lo, hi]; an exact rule moves both.
struct Expected {
  Amounts lo{}, hi{};
  void Exact(Amount a, double d) { lo[a] += d, hi[a] += d; }
  void Between(Amount a, double from, double to) { lo[a] += from, hi[a] += to; }
};

// The fuel a move costs the ship p (of a normal hull): two grams a hold, the
// cargo, 400, half a gram a fighter, a fifth of the armor, 200 with the
// minesweeper and 150 with Auto-Detect on.
double MoveCost(const store::PlayerRecord& p, bool sweep, bool detect) {
  double cost = 400 + 2 * p.holds + std::floor(p.fighters * 0.5) + std::floor(p.armor / 5.0);
  for (int16_t c : p.cargo.items) cost += c;
  return cost + (sweep ? 200 : 0) + (detect ? 150 : 0);
}

// The good named in a port's or planet's question.
int GoodIn(const std::string& q) {
  const char* const names[] = {"Food", "Minerals", "Electronics", "Computers"};
  for (int g = 0; g < 4; ++g) {
    if (q.find(names[g]) != std::string::npos) return kFood + g;
  }
  return -1;
}

TEST(HangUpEveryQuestion, EveryAnswerMovesOnlyWhatItsCommandsRulesCharge) {
  const FullRun& run = Whole();
  bool sweep = false, detect = false;  // the minesweeper and Auto-Detect, on since their switch
  int checks = 0;
  Expected want;
  int since = 1;  // the question of the last check
  int16_t mined = 0;  // the sector last mined
  int wins = 0;       // lottery tickets that won
  for (int k = 1; k <= kQuestions + 1; ++k) {
    // At each menu prompt (and at the end) the amounts have moved by what the
    // answers since the last one allow, and nothing else.
    if (k > kQuestions || run.prompt[k].starts_with("Option")) {
      const Amounts was = AmountsIn(run.at[since]), now = AmountsIn(k > kQuestions ? run.end : run.at[k]);
      for (int a = 0; a < kAmounts; ++a) {
        const double d = now[a] - was[a];
        EXPECT_TRUE(d >= want.lo[a] - 0.01 && d <= want.hi[a] + 0.01)
            << kAmountNames[a] << " moved by " << d << ", allowed " << want.lo[a] << ".." << want.hi[a]
            << " over questions " << since << ".." << k - 1 << " (" << run.prompt[since] << ")";
      }
      ++checks;
      want = Expected{};
      since = k;
    }
    if (k > kQuestions) break;
    const std::string& q = run.prompt[k];
    const std::string a = kAnswers[k - 1];
    const double n = std::atof(a.c_str());
    const std::string out = run.sent.substr(run.sent_at[k], (k < kQuestions ? run.sent_at[k + 1] : run.sent.size()) -
                                                               run.sent_at[k]);
    const store::PlayerRecord p = PlayerIn(run.at[k], 1);
    if (out.find("Minesweeper is now ON") != std::string::npos) sweep = true;
    if (out.find("Auto-Detect now ON") != std::string::npos) detect = true;
    const double price = NumberAfter(q, " at ");
    if (q.starts_with("Move to? ")) {
      // The move's cost and what Energy Vampires eat on the way.
      const double cost = MoveCost(p, sweep, detect);
      const double eaten = std::max(NumberAfter(out, "They eat "), 0.0);
      want.Exact(kFuel, -cost - eaten);
    } else if (q == "Option (H=help)? " && a == "p") {
      // The docking charge: two grams a hold, the cargo and 200.
      double charge = 200 + 2 * p.holds;
      for (int16_t c : p.cargo.items) charge += c;
      want.Exact(kFuel, -charge);
    } else if (q.starts_with("Buy how many holds of ")) {
      want.Exact(kGold, -price * n);
      want.Exact(static_cast<Amount>(GoodIn(q)), n);
      want.Exact(kPortGoods, -n);
    } else if (q.starts_with("Sell how many holds of ")) {
      want.Exact(kGold, price * n);
      want.Exact(static_cast<Amount>(GoodIn(q)), -n);
      want.Exact(kPortGoods, -n);
    } else if (q.find(", take how many") != std::string::npos) {
      want.Exact(static_cast<Amount>(GoodIn(q)), n);
      want.Exact(kPlanetGoods, -n);
    } else if (q.starts_with("Buy how many holds at ") || q.starts_with("Buy how many units of ")) {
      want.Exact(kGold, -price * n);
      const bool armor = q.find("Armor") != std::string::npos, shield = q.find("Laser") != std::string::npos;
      want.Exact(armor ? kArmor : shield ? kShield : kHolds, n);
    } else if (q.starts_with("Buy how many fighters at ")) {
      want.Exact(kGold, -price * n);
      want.Exact(kFighters, n);
    } else if (q.starts_with("Buy how much fuel at ")) {
      want.Exact(kGold, -n);
      want.Exact(kFuel, n);
    } else if (q.starts_with("Buy how many mines at ")) {
      want.Exact(kGold, -price * n);
      want.Exact(kMines, n);
    } else if (q.starts_with("For 20,000 gAu, do you wish to create a colony") && a == "y") {
      want.Exact(kGold, -20000);
    } else if (q == "(min. 2500)? ") {
      want.Exact(kGold, -n);
    } else if (q.starts_with("Add how many defensive units at 150 gAu each")) {
      want.Exact(kGold, -150 * n);
      want.Exact(kDefence, n);
    } else if (q.starts_with("For 10,000 fuel, do you wish to place a field") && a == "y") {
      want.Exact(kFuel, -10000);
    } else if (q.starts_with("How much fuel do you wish to place within the field")) {
      want.Exact(kFuel, -n);
      want.Exact(kStasisFuel, n);
    } else if (q.starts_with("How much gold do you wish to place within the field")) {
      want.Exact(kGold, -n);
      want.Exact(kStasisGold, n);
    } else if (q.starts_with("Do you wish to open this field") && a == "y") {
      const store::SectorRecord r = SectorIn(run.at[k], p.sector);
      want.Exact(kGold, r.stasis_gold);
      want.Exact(kStasisGold, -r.stasis_gold);
      want.Exact(kFuel, r.stasis_fuel);
      want.Exact(kStasisFuel, -r.stasis_fuel);
    } else if (q.starts_with("Which sector do you wish to mine? ")) {
      mined = static_cast<int16_t>(n);
    } else if (q.starts_with("# of mines to launch")) {
      want.Exact(kMines, -n);
      want.Exact(kSectorMines, n);
    } else if (q.starts_with("Path to send disrupt signal along")) {
      want.Exact(kFuel, -1000);
      want.Exact(kSectorMines, -SectorIn(run.at[k], static_cast<int>(n)).sector_mines);
      EXPECT_EQ(static_cast<int>(n), mined) << "the disrupt signal goes where the mines were laid";
    } else if (q.starts_with("High or low power scan")) {
      want.Exact(kFuel, a == "l" ? -200 : -1000);
    } else if (q.starts_with("Buy how many tickets at 100 gAu each")) {
      want.Exact(kGold, -100 * n);
    } else if (q.starts_with("Your lucky number")) {
      // A losing guess adds half its ticket to the jackpot on file; the
      // winning one takes the jackpot aboard, and the next starts at 50000.
      if (out.find("Congratulations!!!!  You win ") != std::string::npos) {
        const double jackpot = AmountsIn(run.at[k])[kJackpot];
        want.Exact(kGold, jackpot);
        want.Exact(kJackpot, 50000 - jackpot);
        ++wins;
      } else {
        ASSERT_NE(out.find("Sorry, that's not it..."), std::string::npos);
        want.Exact(kJackpot, 50);
      }
    } else if (q.starts_with("How much do you wish to bet?") && n > 0) {
      const bool lost = out.find("You lost..") != std::string::npos;
      want.Exact(kGold, lost ? -n : n);
    } else if (q == "Target sector") {
      want.Exact(kFuel, -(p.ship_class + 1) * 125000.0);
    } else if (q.find("Energize scoop") != std::string::npos && a == "y") {
      const auto at = out.find(" grams of fuel recovered...");
      ASSERT_NE(at, std::string::npos);
      auto from = out.rfind(' ', at - 1);
      const double recovered = std::atof(out.c_str() + from);
      EXPECT_TRUE(recovered >= 0 && recovered < 3300) << recovered;
      want.Exact(kFuel, recovered - 1000);
    } else if (q.starts_with("Mail-order how many fighters")) {
      want.Exact(kGold, -(500 * n + 2500));
      want.Between(kFighters, n - std::floor(n / 5), n);
    } else if (q.find("No. of fighters you will attack with") != std::string::npos &&
               !run.prompt[k - 1].starts_with("Attack ship")) {
      // Against sector fighters: the losses the fight reports.
      want.Exact(kFighters, -NumberAfter(out, "You lost "));
      want.Exact(kRivalGroups, -NumberAfter(out, "The enemy lost "));
    } else if (q.find("No. of fighters you will attack with") != std::string::npos) {
      // Against the ship: fighters lost up to those sent; the wreck's fuel
      // and gold are gone from its record, the salvage reported (a quarter
      // of each at most) comes aboard.
      const store::PlayerRecord rival = PlayerIn(run.at[k], 2);
      const double fuel = NumberAfter(out, "You recover ");
      ASSERT_GE(fuel, 0) << "the ship is destroyed";
      const double gold_found = NumberAfter(out.substr(out.find(" grams of fuel")), "You recover ");
      EXPECT_LE(fuel, rival.fuel * 0.25);
      EXPECT_LE(gold_found, rival.gold * 0.25);
      want.Between(kFighters, -n, 0);
      want.Exact(kFuel, fuel);
      want.Exact(kGold, gold_found);
      want.Exact(kRivalFuel, -rival.fuel);
      want.Exact(kRivalGold, -rival.gold);
    } else if (q.starts_with("No. of fighters you will attempt commandeer with")) {
      if (out.find("Commandeer attempt successful") != std::string::npos) {
        const double group = SectorIn(run.at[k], p.sector).fighter_count;
        want.Exact(kFighters, group);
        want.Exact(kRivalGroups, -group);
      } else {
        want.Exact(kFighters, -NumberAfter(out, "You lost "));
        want.Exact(kRivalGroups, -NumberAfter(out, "The enemy lost "));
      }
    } else if (q.starts_with("A)ttack  R)etreat") && a == "r") {
      want.Exact(kFighters, -1);  // one fighter covers the retreat
    } else if (q.find("# to leave in this sector") != std::string::npos) {
      want.Exact(kFighters, -n);
      want.Exact(kOwnGroups, n);
    } else if (q.starts_with("Option") && a == "f") {
      // The own group here comes back aboard.
      const store::SectorRecord r = SectorIn(run.at[k], p.sector);
      if (r.fighter_owner == 1) {
        want.Exact(kFighters, r.fighter_count);
        want.Exact(kOwnGroups, -r.fighter_count);
      }
    } else if (q == "Option:? " && a == "v" && out.find("Trap is now on.") != std::string::npos) {
      want.Exact(kFuel, -10000);  // switching the vampire trap on
    } else if (q.starts_with("Verify ownership for 2000 grams of fuel") && a == "y") {
      want.Exact(kFuel, -2000);
    }
  }
  EXPECT_GT(checks, 50);
  EXPECT_EQ(wins, 1);
}

TEST(HangUpEveryQuestion, TheComparisonNamesTheFirstFieldThatDiffers) {
  const FullRun& run = Whole();
  EXPECT_NE(FirstDifference(run.at[1], run.end), "") << "the game saves something along the way";
  Snapshot changed = run.end;
  store::PlayerRecord p = PlayerIn(changed, 1);
  p.gold += 1;
  const auto bytes = store::Encode(p);
  changed["players.fil"].replace(0, 128, reinterpret_cast<const char*>(bytes.data()), 128);
  EXPECT_TRUE(FirstDifference(run.end, changed).starts_with("players.fil record 1 gold: ")) << FirstDifference(run.end, changed);
}

// Commands whose payments wait in memory until their last step: a call that
// ends inside one keeps none of it (the files show neither the payment nor
// what it bought). The shipyard writes its purchases at the visit's close (and
// after a class upgrade); a stasis field's fuel and gold leave the ship when
// the field is placed, after its last question. Only these fields may differ
// at these questions, and never at the first question of the command, before
// anything is bought.
struct HeldBack {
  const char* command;
  std::vector<std::string> prompts;  // the command's questions, by their first words
  std::vector<std::string> fields;   // player fields it may hold unsaved
};
const HeldBack kHeldBack[] = {
    {"shipyard",
     {"Repair how many .1% units", "Do you wish to upgrade your ship", "Clean out your Vampire trap",
      "Buy how many holds at ", "Buy how many units of ", "Buy how many fighters at ", "Buy how much fuel at ",
      "Buy a ", "Upgrade ", "Buy how many mines at "},
     {"gold", "fuel", "fighters", "armor", "holds", "laser_shield", "mines", "equipment("}},
    {"stasis field placing",
     {"For 10,000 fuel, do you wish to place a field", "Password for field",
      "How much fuel do you wish to place within the field", "How much gold do you wish to place within the field"},
     {"fuel", "gold"}},
};

const HeldBack* HeldBackAt(const std::string& prompt) {
  for (const HeldBack& h : kHeldBack) {
    for (const std::string& p : h.prompts) {
      if (prompt.starts_with(p)) return &h;
    }
  }
  return nullptr;
}

// What a question finds the game holding for the ship and its sector that the
// files do not hold, one "field: memory value, file value" line each; fields
// a command holds back by design are left out where it does.
std::string UnsavedAt(const FullRun& run, int k) {
  const Held& h = run.held[k];
  if (h.slot == 0) return "";
  std::string out = HeldDifferences("player", h.ship, PlayerIn(run.at[k], h.slot), kPlayerNames);
  if (h.ship.sector >= 1 && h.ship.sector <= GameFolder::kSectors) {
    out += HeldDifferences("sector " + std::to_string(h.ship.sector), h.here, SectorIn(run.at[k], h.ship.sector),
                           kSectorNames);
  }
  const HeldBack* back = HeldBackAt(run.prompt[k]);
  if (back == nullptr || HeldBackAt(run.prompt[k - 1]) != back) return out;
  std::string kept;
  std::istringstream lines(out);
  for (std::string line; std::getline(lines, line);) {
    const bool allowed = std::any_of(back->fields.begin(), back->fields.end(), [&](const std::string& f) {
      return line.starts_with("player " + f + (f.ends_with("(") ? "" : ":"));
    });
    if (!allowed) kept += line + "\n";
  }
  return kept;
}

// At every question, what the game holds for the ship and its sector is on
// file already: a call ending there loses nothing the caller was shown.
TEST(HangUpEveryQuestion, AtEveryQuestionTheShipAndSectorInMemoryAreOnFile) {
  const FullRun& run = Whole();
  int compared = 0, held_back = 0;
  for (int k = 2; k <= kQuestions; ++k) {
    if (run.held[k].slot == 0) continue;
    ++compared;
    if (HeldBackAt(run.prompt[k]) && HeldBackAt(run.prompt[k - 1]) == HeldBackAt(run.prompt[k])) ++held_back;
    EXPECT_EQ(UnsavedAt(run, k), "") << "question " << k << " (" << run.prompt[k] << "), answered \""
                                     << kAnswers[k - 1] << "\"";
  }
  EXPECT_EQ(compared, kQuestions - 1) << "every question after sign-on's pause";
  EXPECT_LT(held_back, 20) << "the held-back questions are the few of two commands";
}

// What the call after a hang-up met on its way from sign-on to Quit.
struct ReturnCall {
  int status = -1;
  bool reached_main_prompt = false;
  int status_sector = 0;   // the sector row 1 of the status screen shows at the main prompt
  std::string status_row;  // that row
  bool quit = false;       // "Now Exiting Kestrava..." was sent
  int moved_to = 0;        // the sector it moved on to before quitting (0: none)
  std::string unexpected;  // the first question it had no answer for
};

// Calls again as the same caller: the sign-on's pause, the Crystal Vortex
// passed by, the rival's fighters passed with their password, then at the
// main prompt the status screen is read and the call quits, leaving every
// warp and cloak off. A game may not end at the Class 5 port of sector 7:
// from there it moves on to sector 8 first.
ReturnCall CallAgain(GameFolder& game) {
  CallWorld w{&game.folder()};
  ReturnCall out;
  int asked = 0;
  w.script.respond = [&]() -> std::optional<std::string> {
    const auto lines = WindowLines(w.caller.bytes);
    const std::string q = lines.empty() ? "" : lines.back();
    if (++asked > 20) {
      out.unexpected = "more than 20 questions, the last: " + q;
      return std::nullopt;
    }
    if (q == "Hit <RETURN> to continue...") return "";
    if (q.starts_with("You have discovered the Crystal Vortex!!")) return "n";
    if (q.starts_with("A)ttack  R)etreat  C)ommandeer")) return "p";
    if (q.starts_with("Fighter password must match exactly")) return "rivalpw";
    if (q.starts_with("Activate emergency warp") || q.starts_with("Activate cloaking device")) return "n";
    if (q == "Are you sure you want to quit (y/n)? ") return "y";
    if (q == "Move to? " && out.moved_to) return std::to_string(out.moved_to);
    if (q == "Option (H=help)? " && lines.size() >= 2 &&
        lines[lines.size() - 2] == "Please do not end your game at a Class 5 port..." && !out.moved_to) {
      out.moved_to = 8;
      return "m";
    }
    if (q == "Option (H=help)? " && out.moved_to) return "q";
    if (q == "Option (H=help)? " && !out.reached_main_prompt) {
      out.reached_main_prompt = true;
      out.status_row = w.caller.Row(1);
      if (out.status_row.starts_with("Sector ")) out.status_sector = std::atoi(out.status_row.c_str() + 7);
      return "q";
    }
    out.unexpected = q;
    for (std::size_t i = lines.size() > 6 ? lines.size() - 6 : 0; i + 1 < lines.size(); ++i) {
      out.unexpected += "\n  after: " + lines[i];
    }
    return std::nullopt;
  };
  out.status = Play(w);
  out.quit = w.caller.bytes.find("Now Exiting Kestrava...") != std::string::npos;
  return out;
}

// Replays the game for questions k = first, first + step, ..., hanging up at k.
void ReplayHangingUp(int first, int step) {
  const FullRun& run = Whole();
  ASSERT_EQ(run.answers, kQuestions);
  for (int k = first; k <= kQuestions; k += step) {
    SCOPED_TRACE("hang-up at question " + std::to_string(k) + ": " + run.prompt[k]);
    GameFolder game;
    MakeGalaxy(game);
    {
      CallWorld w{&game.folder()};
      for (int i = 0; i < k - 1; ++i) w.Type(std::string(kAnswers[i]) + "\r");
      w.HangUp();
      EXPECT_EQ(Play(w), 0);
      EXPECT_EQ(w.script.answers, k - 1);
      EXPECT_EQ(ReadFile(game.File("kx50.ERR")), "");
    }
    const Snapshot now = TakeSnapshot(game);
    EXPECT_EQ(FirstDifference(run.at[k], now), "");
    // The returning caller reaches the main prompt with the status screen
    // naming the sector its record names, and quits; the ship is still
    // listed once, there.
    const int16_t saved_sector = PlayerIn(now, 1).sector;
    const ReturnCall back_call = CallAgain(game);
    EXPECT_EQ(back_call.status, 0);
    EXPECT_EQ(back_call.unexpected, "") << "a question the returning caller does not answer";
    EXPECT_TRUE(back_call.reached_main_prompt);
    EXPECT_EQ(back_call.status_sector, saved_sector) << "status screen row 1: " << back_call.status_row;
    EXPECT_TRUE(back_call.quit) << "the call ends with Quit";
    const Snapshot back = TakeSnapshot(game);
    const store::PlayerRecord p = PlayerIn(back, 1);
    EXPECT_EQ(p.sector, back_call.moved_to ? back_call.moved_to : saved_sector);
    EXPECT_EQ(Listings(back, 1), 1);
    int here = 0;
    for (int16_t o : SectorIn(back, p.sector).occupants.items) here += o == 1;
    EXPECT_EQ(here, 1) << "sector " << p.sector;
    EXPECT_EQ(ReadFile(game.File("kx50.ERR")), "");
    // Signing on again and quitting makes and loses nothing; the move on
    // from the Class 5 port costs its fuel (the switches are off again).
    const Amounts was = AmountsIn(now), is = AmountsIn(back);
    for (int a = 0; a < kAmounts; ++a) {
      const double moved = a == kFuel && back_call.moved_to ? -MoveCost(PlayerIn(now, 1), false, false) : 0;
      EXPECT_NEAR(is[a] - was[a], moved, 0.01) << kAmountNames[a] << " after the returning call";
    }
    if (::testing::Test::HasFailure()) return;
  }
}

TEST(HangUpEveryQuestion, AHangUpAtAnyQuestionLeavesTheFilesAsSavedAndTheShipWhereItWas) { ReplayHangingUp(1, 1); }

}  // namespace
}  // namespace kx::testing
