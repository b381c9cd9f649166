#include "kxsetup/galaxy.h"

#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <span>
#include <stdexcept>
#include <utility>
#include <variant>

#include "kxsetup/names.h"
#include "store/codec.h"
#include "store/game_files.h"
#include "store/numbers.h"
#include "store/random.h"
#include "store/record_file.h"
#include "store/run_error.h"

namespace kx::setup {

using store::ConnectionRecord;
using store::SectorRecord;

namespace {

constexpr int kLinksPerSector = 6;

// Chances and ranges of the draw.
constexpr double kCycleBackChance = 0.8;   // a cycle link also runs back
constexpr double kExtraBackChance = 0.85;  // an extra link also runs back
constexpr double kNearLinkChance = 0.7;    // an extra link goes to a ring neighbour
constexpr int kNearReach = 12;             // ring places a near link may span
constexpr int kTriesPerSector = 12;

// The outgoing links of every sector while the map is drawn.
class LinkTable {
 public:
  explicit LinkTable(int sectors) : out_(static_cast<std::size_t>(sectors) + 1) {}

  const std::vector<int>& Of(int s) const { return out_[static_cast<std::size_t>(s)]; }
  bool Has(int a, int b) const { return std::find(Of(a).begin(), Of(a).end(), b) != Of(a).end(); }
  bool Full(int s) const { return Of(s).size() >= kLinksPerSector; }
  // Adds a -> b unless it is a loop, a duplicate or a seventh link of a.
  bool Add(int a, int b) {
    if (a == b || Full(a) || Has(a, b)) return false;
    out_[static_cast<std::size_t>(a)].push_back(b);
    return true;
  }

 private:
  std::vector<std::vector<int>> out_;
};

// Sectors 1..n in a random order (Fisher-Yates with the game's own
// generator, so the order is the same on every system).
std::vector<int> ShuffledSectors(int n, Random& rnd) {
  std::vector<int> order(static_cast<std::size_t>(n));
  for (int i = 0; i < n; ++i) order[static_cast<std::size_t>(i)] = i + 1;
  for (int i = n - 1; i > 0; --i) {
    std::swap(order[static_cast<std::size_t>(i)], order[static_cast<std::size_t>(rnd.Between(0, i))]);
  }
  return order;
}

LinkTable DrawLinks(int n, Random& rnd) {
  LinkTable links(n);
  const std::vector<int> ring = ShuffledSectors(n, rnd);
  auto at = [&](int i) { return ring[static_cast<std::size_t>(((i % n) + n) % n)]; };

  // One cycle through every sector makes the whole map strongly connected
  // whatever is added later; most of its links also run back.
  for (int i = 0; i < n; ++i) links.Add(at(i), at(i + 1));
  for (int i = 0; i < n; ++i) {
    if (rnd.Rnd() < kCycleBackChance) links.Add(at(i + 1), at(i));
  }

  // Extra links: mostly to sectors a few places along the ring, so that
  // neighbourhoods form, sometimes to any sector, as short cuts.
  for (int i = 0; i < n; ++i) {
    const int a = at(i);
    const std::size_t wanted = static_cast<std::size_t>(rnd.Between(2, 5));
    for (int tries = 0; links.Of(a).size() < wanted && tries < kTriesPerSector; ++tries) {
      int b;
      if (rnd.Rnd() < kNearLinkChance) {
        const int span = rnd.Between(2, kNearReach);
        b = at(rnd.Rnd() < 0.5 ? i + span : i - span);
      } else {
        b = rnd.Between(1, n);
      }
      if (!links.Add(a, b)) continue;
      if (rnd.Rnd() < kExtraBackChance) links.Add(b, a);
    }
  }
  return links;
}

ConnectionRecord ConnectionsOf(const LinkTable& links, int s) {
  std::vector<int> to = links.Of(s);
  std::sort(to.begin(), to.end());
  ConnectionRecord r;
  for (int j = 1; j <= kLinksPerSector; ++j) {
    r.connections(j) = static_cast<int16_t>(j <= static_cast<int>(to.size()) ? to[static_cast<std::size_t>(j - 1)] : s);
  }
  return r;
}

// The Class 5 sectors: count of them, each as far along the links (taken
// both ways) from those already placed as the map allows, so that every
// part of the galaxy has a shipyard within reach. Sector 1 only holds one
// when it is the only sector.
std::vector<int> PlaceShipyards(const LinkTable& links, int n, int count, Random& rnd) {
  std::vector<std::vector<int>> near(static_cast<std::size_t>(n) + 1);
  for (int a = 1; a <= n; ++a) {
    for (int b : links.Of(a)) {
      near[static_cast<std::size_t>(a)].push_back(b);
      near[static_cast<std::size_t>(b)].push_back(a);
    }
  }
  const int first_candidate = n > 1 ? 2 : 1;
  std::vector<int> dist(static_cast<std::size_t>(n) + 1, INT_MAX);
  std::vector<int> placed;
  std::vector<int> queue;
  while (static_cast<int>(placed.size()) < count) {
    int pick = 0;
    if (placed.empty()) {
      pick = rnd.Between(first_candidate, n);
    } else {
      int best = 0, ties = 0;
      for (int s = first_candidate; s <= n; ++s) {
        const int d = dist[static_cast<std::size_t>(s)];
        if (d == 0 || d < best) continue;
        if (d > best) {
          best = d;
          ties = 0;
        }
        if (rnd.Between(1, ++ties) == 1) pick = s;
      }
      if (pick == 0) break;  // every candidate holds one already
    }
    placed.push_back(pick);
    // Shorten the distances to the nearest shipyard from the new one out.
    queue.assign(1, pick);
    dist[static_cast<std::size_t>(pick)] = 0;
    for (std::size_t head = 0; head < queue.size(); ++head) {
      const int s = queue[head];
      const int d = dist[static_cast<std::size_t>(s)] + 1;
      for (int t : near[static_cast<std::size_t>(s)]) {
        if (d < dist[static_cast<std::size_t>(t)]) {
          dist[static_cast<std::size_t>(t)] = d;
          queue.push_back(t);
        }
      }
    }
  }
  return placed;
}

// A goods port of class c (it sells goods kind c and buys the other three):
// every kind restocks daily, the kind sold somewhat faster; it opens with
// between three and seven days' worth of each.
void MakeGoodsPort(SectorRecord& r, int c, Random& rnd) {
  r.port_class = static_cast<int16_t>(c);
  for (int g = 1; g <= 4; ++g) {
    const int rate = g == c ? rnd.Between(20, 120) : rnd.Between(10, 80);
    r.port_restock(g) = static_cast<int16_t>(rate);
    r.port_goods(g) = static_cast<int16_t>(rnd.Between(3 * rate, 7 * rate));
  }
}

// A government planet: it always grows food, and each other kind with a
// chance of three in five; it holds between two and seven days' worth.
void MakePlanet(SectorRecord& r, Random& rnd) {
  for (int g = 1; g <= 4; ++g) {
    const int rate = g == 1 ? rnd.Between(5, 40) : (rnd.Rnd() < 0.6 ? rnd.Between(1, 30) : 0);
    r.planet_production(g) = static_cast<int16_t>(rate);
    r.planet_goods(g) = static_cast<int16_t>(rnd.Between(2 * rate, 7 * rate));
  }
}

// The name in the PC character set, cut to its field of 24; a name that
// cannot be stored is std::invalid_argument.
std::string NameField(const std::string& utf8, const char* what) {
  const auto stored = StoreName(utf8, kNameWidth);
  if (const auto* refused = std::get_if<std::string>(&stored)) {
    throw std::invalid_argument(std::string(what) + " \"" + EscapedControls(utf8) + "\": " + *refused);
  }
  return store::FixedText(std::get<StoredName>(stored).bytes, kNameWidth);
}

const char* const kGameFiles[] = {store::kInfoFile, store::kSectorFile, store::kPlayerFile,
                                  store::kConnectionFile, store::kLotteryFile};

}  // namespace

std::optional<std::string> BbsTypeFromKeyword(std::string_view keyword) {
  const std::string upper = UpperCase(keyword);
  for (const char* stored : store::kBbsTypes) {
    std::string name(stored);
    name.erase(name.find_last_not_of(' ') + 1);
    if (upper == name) return std::string(stored);
  }
  return std::nullopt;
}

Galaxy DrawGalaxy(const GalaxyOptions& options) {
  const int n = options.sectors;
  if (n < kFewestSectors || n > kMostSectors) {
    throw std::invalid_argument("sector count " + std::to_string(n) + " outside " +
                                std::to_string(kFewestSectors) + ".." + std::to_string(kMostSectors));
  }
  if (options.players < 1 || options.players > store::kMostPlayers) {
    throw std::invalid_argument("player count " + std::to_string(options.players) + " outside 1.." +
                                std::to_string(store::kMostPlayers));
  }
  if (!BbsTypeFromKeyword(options.bbs_type)) {
    throw std::invalid_argument("unknown BBS type \"" + options.bbs_type + "\"");
  }

  Random rnd(options.seed);
  Galaxy galaxy;
  galaxy.seed = options.seed;

  galaxy.config.bbs_name = NameField(options.bbs_name, "BBS name");
  galaxy.config.sysop_name = NameField(options.sysop_name, "sysop name");
  galaxy.config.max_players = static_cast<int16_t>(options.players);
  galaxy.config.sector_count = static_cast<int16_t>(n);
  galaxy.config.bbs_type = *BbsTypeFromKeyword(options.bbs_type);

  const LinkTable links = DrawLinks(n, rnd);
  galaxy.connections.reserve(static_cast<std::size_t>(n));
  for (int s = 1; s <= n; ++s) galaxy.connections.push_back(ConnectionsOf(links, s));

  galaxy.sectors.assign(static_cast<std::size_t>(n), SectorRecord{});
  auto sector = [&](int s) -> SectorRecord& { return galaxy.sectors[static_cast<std::size_t>(s - 1)]; };

  // About 1.5 % of the sectors are shipyards, at least one.
  const int shipyards = std::max(1, (n * 3 + 100) / 200);
  for (int s : PlaceShipyards(links, n, shipyards, rnd)) sector(s).port_class = 5;

  // A third of the sectors hold goods ports; the first four drawn are one of
  // each class, so every class exists wherever there is room for four.
  const std::vector<int> order = ShuffledSectors(n, rnd);
  const int goods_ports = (n + 1) / 3;
  int made = 0;
  for (int s : order) {
    if (made == goods_ports) break;
    if (sector(s).port_class != 0) continue;
    MakeGoodsPort(sector(s), made < 4 ? made + 1 : rnd.Between(1, 4), rnd);
    ++made;
  }

  // One sector in eight holds a planet, never in a port's sector.
  const int planets = (n + 4) / 8;
  made = 0;
  for (int s : ShuffledSectors(n, rnd)) {
    if (made == planets) break;
    if (sector(s).port_class != 0) continue;
    MakePlanet(sector(s), rnd);
    ++made;
  }

  galaxy.lottery.jackpot = 50000;
  galaxy.lottery.winning_number = static_cast<int16_t>(rnd.Between(0, 999));
  galaxy.lottery.last_winner = store::FixedText("", 24);
  galaxy.lottery.last_win = 0;
  return galaxy;
}

GalaxyCounts CountGalaxy(const Galaxy& galaxy) {
  GalaxyCounts counts;
  for (const SectorRecord& r : galaxy.sectors) {
    if (r.port_class >= 1 && r.port_class <= 5) ++counts.ports[r.port_class];
    if (r.planet_production(1) != 0) ++counts.planets;
  }
  const int n = galaxy.sector_count();
  auto lists = [&](int a, int b) {
    const auto& c = galaxy.connections[static_cast<std::size_t>(a - 1)].connections.items;
    return std::find(c.begin(), c.end(), b) != c.end();
  };
  for (int a = 1; a <= n; ++a) {
    for (int16_t b : galaxy.connections[static_cast<std::size_t>(a - 1)].connections.items) {
      if (b == a || b < 1 || b > n) continue;
      ++counts.links;
      if (!lists(b, a)) ++counts.one_way_links;
    }
  }
  return counts;
}

std::vector<std::string> ExistingGameFiles(const std::string& dir) {
  std::vector<std::string> found;
  for (const char* name : kGameFiles) {
    std::error_code ec;
    const auto status = std::filesystem::symlink_status(std::filesystem::path(dir) / name, ec);
    if (!ec && status.type() != std::filesystem::file_type::not_found) found.emplace_back(name);
  }
  return found;
}

namespace {

// One of the game's files, written under a temporary name beside it.
class PendingFile {
 public:
  PendingFile(const store::Folder& folder, const char* name, int record_length)
      : folder_(folder),
        name_(name),
        temp_(std::string(name) + ".kxsetup-new"),
        file_(store::RecordFile::Open(temp_, record_length, store::Access::kCreate, folder)) {}
  PendingFile(const PendingFile&) = delete;
  PendingFile& operator=(const PendingFile&) = delete;
  ~PendingFile() {
    file_.Close();
    if (!placed_) ::unlinkat(folder_.fd(), temp_.c_str(), 0);
  }

  template <class R>
  void Write(int32_t n, const R& record) {
    file_.Write(n, record);
  }
  // Moves the finished file to its own name, replacing any file there.
  void Place() {
    file_.Close();
    if (::renameat(folder_.fd(), temp_.c_str(), folder_.fd(), name_.c_str()) != 0) {
      const int err = errno;
      throw RunError(store::ErrorCodeOf(err), name_ + ": cannot be put in place: " + std::strerror(err));
    }
    placed_ = true;
  }

 private:
  const store::Folder& folder_;
  std::string name_;
  std::string temp_;
  store::RecordFile file_;
  bool placed_ = false;
};

}  // namespace

void WriteGame(const Galaxy& galaxy, const std::string& dir, int16_t today) {
  const int n = galaxy.sector_count();
  if (n != galaxy.config.sector_count || static_cast<int>(galaxy.connections.size()) != n) {
    throw std::invalid_argument("galaxy records do not match its sector count");
  }
  std::filesystem::create_directories(dir);
  const store::Folder folder = store::Folder::Open(dir);

  PendingFile info(folder, store::kInfoFile, store::ConfigRecord::kLength);
  store::MaintenanceRecord maintenance;
  maintenance.last_maintenance_day = today;
  info.Write(1, galaxy.config);
  info.Write(2, maintenance);

  PendingFile galmap(folder, store::kSectorFile, SectorRecord::kLength);
  for (int s = 1; s <= n; ++s) galmap.Write(s, galaxy.sectors[static_cast<std::size_t>(s - 1)]);

  PendingFile galcon(folder, store::kConnectionFile, ConnectionRecord::kLength);
  for (int s = 1; s <= n; ++s) galcon.Write(s, galaxy.connections[static_cast<std::size_t>(s - 1)]);

  PendingFile players(folder, store::kPlayerFile, store::PlayerRecord::kLength);
  const store::PlayerRecord free_slot = store::FreePlayerRecord();
  for (int p = 1; p <= galaxy.config.max_players; ++p) players.Write(p, free_slot);

  PendingFile lottery(folder, store::kLotteryFile, store::LotteryRecord::kLength);
  lottery.Write(1, galaxy.lottery);

  for (PendingFile* f : {&galmap, &galcon, &players, &lottery, &info}) f->Place();
}

int16_t Today() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  if (localtime_r(&now, &local) == nullptr) throw RunError(kFileAccess, "cannot read the local date");
  return DayNumber(local.tm_mon + 1, local.tm_mday, local.tm_year + 1900);
}

}  // namespace kx::setup
