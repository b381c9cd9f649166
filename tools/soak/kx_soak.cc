// kx_soak: a BBS with several lines, simulated. N real kx50 processes play on
// one game folder made by kxsetup, each with its caller's line on its own
// pseudo-terminal (KX50_COM1=-, the line on standard input and output, a
// remote speed in kx.def). Scripted callers read each question once kx50 has
// gone quiet and answer it: every command of both menus, trading, fights,
// scans, mines, colonies, fields, the lottery; they hang up at any prompt
// (and at one they cannot read) and call again under the same or a new name
// for T seconds. Half of them are veterans whose rich, equipped ships are
// seated before the play. The nodes' clock (libfaketime) passes midnight once.
// Afterwards the files are checked: every live ship listed exactly once in
// its own sector, no caller's ship lost to another caller's slot, kxsetup
// --check clean, no kx50.ERR, the daily maintenance run exactly once (on a
// sector and a ship kept out of play), and gold, goods, fighters and mines
// grown by no more than the callers saw created.
// Each caller also keeps a ledger of its own ship: a Redo and Info before and
// after every command read gold, fuel, fighters, holds, cargo and mines, and
// the change must be what the command's prices, counts and messages on the
// screen make of it (commands whose rules the ledger does not follow, and
// those another ship or the maintenance may have touched, are counted as
// skipped). Gold and goods over the galaxy are then checked both ways: after
// = before + made - unmade as the callers saw it, within what hang-ups and
// unchecked commands can explain.
//
// Exit status: 0 all checks passed, 1 a check failed, 2 the soak could not run.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "store/codec.h"
#include "store/record_file.h"
#include "store/records.h"
#include "tools/soak/soak_checks.h"

namespace {

using Clock = std::chrono::steady_clock;
using Ms = std::chrono::milliseconds;

struct Options {
  int nodes = 8;
  double seconds = 30;
  uint64_t seed = 1;
  std::string folder;  // "" = a fresh temporary folder, removed after a passing run
  int sectors = 1000;
  int players = 250;
  bool keep = false;     // keep the folder after a passing run
  bool verbose = false;  // one line per call
  double midnight_at = -1;  // seconds into the play at which the nodes' clock passes midnight; -1 = a default
  bool midnight = true;     // move the nodes' clock across midnight once
};

// libfaketime: the clock the nodes (and kxsetup) see, moved by a fixed offset.
constexpr const char* kFakeTimeLib = "/usr/lib/x86_64-linux-gnu/faketime/libfaketime.so.1";
// Set in every program the soak starts.
std::vector<std::pair<std::string, std::string>> g_child_env;
void SetChildEnv() {
  for (const auto& [name, value] : g_child_env) setenv(name.c_str(), value.c_str(), 1);
}

// What the callers saw and did, over all nodes.
struct Figures {
  long calls = 0;              // kx50 processes started
  long commands = 0;           // answers typed at "Option (H=help)? "
  long moves = 0;              // of those, M
  long moves_refused = 0;      // "That sector is currently full..." or "You can't get there..."
  long out_of_fuel = 0;        // "Not enough fuel to move..."
  long redos = 0;              // D
  long infos = 0;              // I
  long quits = 0;              // calls ended by Q and "y"
  long hangups_closed = 0;     // the pty master closed at a prompt
  long hangups_signalled = 0;  // SIGHUP sent to kx50 at a prompt
  long sector1_full = 0;       // "Sector 1 is full. Please inform Sysop."
  double first_full_at = -1;   // seconds into the soak of the first of them; -1 = none
  long player_file_full = 0;   // "Player file is full. Please inform Sysop."
  long newcomers = 0;          // "I don't see you in my records..."
  long ships_named = 0;        // names confirmed at "y/n? "
  long lost_at_return = 0;     // a returning caller with a ship who was a stranger again
  long failed_exits = 0;       // kx50 ended with a status other than 0, or by a signal
  long stuck_calls = 0;        // kx50 did not end within 10 s of a hang-up: killed
  long silent_calls = 0;       // nothing at all from kx50 for 10 s at a call: hung up
  long unanswerable = 0;       // a question the callers cannot read: hung up
  std::set<std::string> unanswered;    // those questions' texts
  std::map<std::string, long> questions;  // questions answered, numbers shown as #
  std::map<std::string, long> keys;    // commands typed: "M" at the main prompt, "O-G" in the advanced options
  long maintenance_seen = 0;   // "Running Maintenance..." shown to a caller
  long sold_holds = 0;         // holds sold at goods ports
  long bought_holds = 0;       // holds bought at goods ports
  long planet_holds = 0;       // holds taken from planets
  kx::soak::Credits credits;   // what the commands were seen to create
  long ledger_readings = 0;    // Redo and Info typed to read the ship between commands
  long ledger_checked = 0;     // commands whose change of the ship was checked against their rules
  long ledger_failed = 0;      // of those, changes outside the rules
  std::map<std::string, long> ledger_skipped;  // commands not checked, by the reason
  std::vector<std::string> ledger_findings;    // one block per failed check
  // What the ledger saw made and unmade, over all callers (gold in gAu, goods in holds).
  double gold_made = 0, gold_unmade = 0;
  double goods_made = 0, goods_unmade = 0;
  double unsure_gold = 0;      // amounts typed whose outcome a hang-up hid, or seen only as bounds
  double unsure_goods = 0;
  double credits_new_gold = 0;  // new ships' starting gold
  long gold_ops = 0;            // gold amounts the ledger took in: each rounds a single once
};

// Gold and goods an answer makes or unmakes over the whole galaxy.
struct Flow {
  double gold_made = 0, gold_unmade = 0;    // gAu
  double goods_made = 0, goods_unmade = 0;  // holds
};

// Where a caller is in following its ship from one main prompt to the next:
// a Redo to read the panels, Info to read mines and costs, then a command.
enum class LedgerStep { kNone, kRedraw, kInfo, kCommand };

// The texts the callers take note of wherever they come.
enum class Note {
  kSector1Full, kPlayerFileFull, kNewcomer, kThanks, kCantGetThere, kSectorFull, kNoFuel, kMaintenance,
  kLotteryWin, kBetWon, kBetLost, kRecoverGold,
};
struct NoteText {
  Note note;
  const char* text;
};
constexpr NoteText kNotes[] = {
    {Note::kSector1Full, "Sector 1 is full. Please inform Sysop."},
    {Note::kPlayerFileFull, "Player file is full. Please inform Sysop."},
    {Note::kNewcomer, "I don't see you in my records..."},
    {Note::kThanks, "Thanks for playing Kestrava 5.0"},
    {Note::kCantGetThere, "You can't get there from here..."},
    {Note::kSectorFull, "That sector is currently full, try another.."},
    {Note::kNoFuel, "Not enough fuel to move"},
    {Note::kMaintenance, "Running Maintenance... Please Stand By"},
    {Note::kLotteryWin, "Congratulations!!!!  You win "},
    {Note::kBetWon, "You win!"},
    {Note::kBetLost, "You lost.."},
    {Note::kRecoverGold, "You recover "},
};
// The sector panel's number: the game writes it at row 1, column 8.
constexpr const char* kSectorAt = "\x1b[1;8H";
// The gold figure: row 1, column 65.
constexpr const char* kGoldAt = "\x1b[1;65H";

enum class Phase {
  kIdle,      // between calls
  kStarting,  // kx50 started, its drop file perhaps not read yet: holds the start turn
  kPlaying,   // the call is on
  kEnding,    // hung up or said goodbye: waiting for kx50 to end
};

struct Node {
  int index = 0;
  std::mt19937_64 rng;
  std::vector<std::string> names;  // names this node's callers named a ship under
  bool refused = false;            // this call was sent away: "Sector 1 is full"

  Phase phase = Phase::kIdle;
  std::string name;           // the caller of this call
  bool has_ship = false;      // the caller named a ship in an earlier call
  bool naming = false;        // "y" typed at "y/n? ", not yet seen through
  pid_t pid = -1;
  int master = -1;
  std::string received;       // everything kx50 sent in this call
  std::size_t from = 0;       // received is looked at from here on
  std::size_t noted = 0;      // notes are taken from here on
  int sector = 0;             // the panel's last sector number; 0 = not seen yet
  bool stop_at_prompt = false;  // the soak is over: hang up at the next prompt
  Clock::time_point due;      // kIdle: next call; kPlaying: typing keys; kEnding: kill
  std::string keys;           // to type once due (kPlaying)
  bool hang_up = false;       // hang up once due instead of typing (kPlaying)
  bool by_signal = false;     // the hang-up is SIGHUP rather than closing the line
  Clock::time_point started;
  std::string last_prompt;     // the last cue seen, for the log
  Clock::time_point last_cue;  // when the last cue was seen (or the call started)
  bool named_now = false;      // this call named a ship
  bool reached_prompt = false; // this call reached "Option (H=help)? "
  int first_sector = 0;        // the sector at the call's first main prompt
  Clock::time_point last_rx;   // when kx50 last sent something
  double bet = 0;              // the last bet typed, gAu
  double gold_seen = -1;       // the gold figure last drawn, gAu; -1 = not seen in this call
  double gold_at_prompt = -1;  // the gold figure at this main prompt, right after a Redo; -1 = not known
  bool redone = false;         // D typed at the last main prompt: the whole screen is drawn anew
  bool quit_next = false;      // Q at the next main prompt (after a Redo)
  bool quitting = false;       // the soak is over and this caller leaves by Redo and Quit
  LedgerStep ledger = LedgerStep::kNone;
  bool has_base = false;            // `base` was read at the prompt before the command
  kx::soak::ShipReading base;       // the ship as read before the command
  kx::soak::ShipReading reading;    // the ship being read after it
  kx::soak::Change change;          // what the command's rules make of the ship
  std::string command;              // the keys of the command, "O-G-M" for the advanced menu
  std::size_t command_from = 0;     // the command's output starts here in received
  int command_sector = 0;           // the sector the command started in
  bool modelled = true;             // every key of the command has its rules in the ledger
  std::string skip;                 // why the command is not checked; "" = it is
  std::string screen;               // the command's output, plain, for a failure's report
  bool pending = false;             // an answer typed whose effect depends on what follows
  kx::soak::Change pending_change;  // its effect if the game accepts it
  std::string pending_kind;         // "bet", "mail" or "" (refused or accepted)
  double pending_amount = 0;        // the bet or the fighters ordered
  bool across_maintenance = false;  // this call was on while the maintenance ran: its ship's file changed under it
  Flow pending_flow;                // what the pending answer makes and unmakes in the galaxy

  double Draw() { return std::uniform_real_distribution<double>(0, 1)(rng); }
  int Pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng); }
};

[[noreturn]] void Usage(const char* why, int status = 2) {
  std::fprintf(status == 0 ? stdout : stderr,
               "%s"
               "Usage: kx_soak [--nodes N] [--seconds T] [--seed S] [--folder DIR]\n"
               "               [--sectors N] [--players N] [--keep] [--verbose]\n"
               "               [--midnight-at T | --no-midnight]\n"
               "  --nodes N     kx50 processes playing at once (default 8)\n"
               "  --seconds T   how long the callers play (default 30)\n"
               "  --seed S      the galaxy and the callers' choices (default 1)\n"
               "  --folder DIR  the game folder, made anew with kxsetup (default: a\n"
               "                temporary folder, removed after a passing run)\n"
               "  --sectors N   sectors of the galaxy (default 1000)\n"
               "  --players N   player slots (default 250)\n"
               "  --keep        keep the folder after a passing run\n"
               "  --verbose     one line per call\n"
               "  --midnight-at T  the nodes' clock passes midnight T s into the play\n"
               "                (default 30 s, or 30%% of a shorter run); needs libfaketime\n"
               "  --no-midnight the nodes see the real clock\n"
               "Exit status: 0 every check passed, 1 a check failed, 2 the soak could not run.\n",
               why);
  std::exit(status);
}

Options ParseOptions(int argc, char** argv) {
  Options o;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    auto value = [&]() -> std::string {
      if (i + 1 >= argc) Usage(("kx_soak: a value is missing after " + a + "\n").c_str());
      return argv[++i];
    };
    try {
      if (a == "--nodes") o.nodes = std::stoi(value());
      else if (a == "--seconds") o.seconds = std::stod(value());
      else if (a == "--seed") o.seed = std::stoull(value());
      else if (a == "--folder") o.folder = value();
      else if (a == "--sectors") o.sectors = std::stoi(value());
      else if (a == "--players") o.players = std::stoi(value());
      else if (a == "--keep") o.keep = true;
      else if (a == "--verbose") o.verbose = true;
      else if (a == "--midnight-at") o.midnight_at = std::stod(value());
      else if (a == "--no-midnight") o.midnight = false;
      else if (a == "--help") Usage("", 0);
      else Usage(("kx_soak: unknown option " + a + "\n").c_str());
    } catch (const std::logic_error&) {
      Usage(("kx_soak: not a number after " + a + "\n").c_str());
    }
  }
  if (o.nodes < 1 || o.nodes > 64) Usage("kx_soak: --nodes must be 1 to 64\n");
  if (o.seconds <= 0) Usage("kx_soak: --seconds must be above 0\n");
  if (o.sectors < 1 || o.sectors > 32767) Usage("kx_soak: --sectors must be 1 to 32767\n");
  if (o.players < 2 || o.players > 19999) Usage("kx_soak: --players must be 2 to 19999\n");
  if (o.sectors < 11) Usage("kx_soak: --sectors must be 11 to 32767\n");
  if (o.midnight_at < 0) o.midnight_at = std::min(30.0, o.seconds * 0.3);
  return o;
}

// Runs a program to its end with its output on ours; its exit status.
int RunProgram(const std::vector<std::string>& args, bool quiet) {
  const pid_t pid = fork();
  if (pid < 0) return -1;
  if (pid == 0) {
    if (quiet) {
      const int null = open("/dev/null", O_WRONLY);
      dup2(null, 1);
    }
    SetChildEnv();
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execv(argv[0], argv.data());
    _exit(127);
  }
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

class Soak {
 public:
  Soak(Options o, std::string folder) : o_(std::move(o)), folder_(std::move(folder)) {
    // Each node's callers: together at most 60% of the player slots, 16 a node.
    pool_ = std::clamp(o_.players * 6 / 10 / o_.nodes, 1, 16);
    for (int i = 0; i < o_.nodes; ++i) {
      Node n;
      n.index = i + 1;
      n.rng.seed(o_.seed * 1000003u + static_cast<uint64_t>(i));
      nodes_.push_back(std::move(n));
    }
  }

  // The galaxy's connections, read once: the callers' map.
  void LoadMap() {
    const kx::store::Folder folder = kx::store::Folder::Open(folder_);
    const kx::store::RecordFile galcon =
        kx::store::RecordFile::Open("galcon.fil", kx::store::ConnectionRecord::kLength,
                                    kx::store::Access::kReadOnly, folder);
    const auto records = galcon.ReadRecords<kx::store::ConnectionRecord>(1, galcon.RecordCount());
    map_.assign(records.size() + 1, {});
    for (std::size_t s = 1; s <= records.size(); ++s) {
      for (int j = 1; j <= 6; ++j) {
        const int next = records[s - 1].connections(j);
        if (next != static_cast<int>(s) && next >= 1 && next <= static_cast<int>(records.size())) {
          map_[s].push_back(next);
        }
      }
    }
    // What each sector offers, as the galaxy was made, and each sector's
    // distance in jumps to the nearest shipyard (a Class 5 port).
    const kx::store::RecordFile galmap = kx::store::RecordFile::Open(
        "galmap.fil", kx::store::SectorRecord::kLength, kx::store::Access::kReadOnly, folder);
    const auto sectors = galmap.ReadRecords<kx::store::SectorRecord>(1, static_cast<int32_t>(records.size()));
    port_class_.assign(map_.size(), 0);
    planet_.assign(map_.size(), false);
    to_shipyard_.assign(map_.size(), -1);
    std::vector<std::vector<int>> from(map_.size());  // from[t]: the sectors leading to t
    std::vector<int> queue;
    for (std::size_t s = 1; s < map_.size(); ++s) {
      port_class_[s] = sectors[s - 1].port_class;
      planet_[s] = sectors[s - 1].planet_production(1) != 0;
      for (int t : map_[s]) from[static_cast<std::size_t>(t)].push_back(static_cast<int>(s));
      if (port_class_[s] == 5) {
        to_shipyard_[s] = 0;
        queue.push_back(static_cast<int>(s));
      }
    }
    for (std::size_t i = 0; i < queue.size(); ++i) {
      const int t = queue[i];
      for (int s : from[static_cast<std::size_t>(t)]) {
        if (to_shipyard_[static_cast<std::size_t>(s)] >= 0) continue;
        to_shipyard_[static_cast<std::size_t>(s)] = to_shipyard_[static_cast<std::size_t>(t)] + 1;
        queue.push_back(s);
      }
    }
  }

  // Before the play: the first half of each node's callers are veterans
  // whose well-equipped, rich ships are already in the galaxy, so that the
  // commands which need equipment or gold are played from the first call.
  void SeatVeterans(kx::store::RecordFile& players, kx::store::RecordFile& galmap) {
    int slot = 0;
    for (Node& n : nodes_) {
      for (int k = 1; k <= pool_ / 2; ++k) {
        ++slot;
        const std::string name = PoolName(n, k);
        kx::store::PlayerRecord p =
            kx::store::NewPlayerRecord(name, "Veteran " + std::to_string(n.index) + "-" + std::to_string(k), {}, 0);
        p.ship_class = 2;
        p.gold = 2000000;
        p.fuel = 3000000;
        p.fighters = 3000;
        p.mines = 40;
        p.holds = 60;
        p.laser_shield = 50;
        p.equipment(kx::store::scanner_level) = 3;
        p.equipment(kx::store::stasis_gear) = 2;
        p.equipment(kx::store::trap_gear) = 3;
        p.equipment(kx::store::warp_level) = 3;
        p.equipment(kx::store::mine_gear) = 2;
        p.equipment(kx::store::cloak_state) = 1;
        p.equipment(kx::store::laser_class) = 2;
        // A sector with a free place, away from sector 1 and the parked one.
        for (;;) {
          const int s = 2 + n.Pick(o_.sectors - 1);
          if (s == parked_sector_) continue;
          kx::store::SectorRecord r = galmap.Read<kx::store::SectorRecord>(s);
          int place = 0;
          for (int j = 12; j >= 1; --j) {
            if (r.occupants(j) == 0) place = j;
          }
          if (place == 0) continue;
          r.occupants(place) = static_cast<int16_t>(slot);
          galmap.Write(s, r);
          p.sector = static_cast<int16_t>(s);
          p.previous_sector = static_cast<int16_t>(s);
          break;
        }
        players.Write(slot, p);
        n.names.push_back(name);
        ++veterans_;
      }
    }
  }
  int veterans() const { return veterans_; }

  // Plays until the time is up and every call has ended.
  void Play() {
    const Clock::time_point begin = Clock::now();
    begin_ = begin;
    const Clock::time_point end = begin + std::chrono::duration_cast<Clock::duration>(
                                              std::chrono::duration<double>(o_.seconds));
    for (Node& n : nodes_) n.due = begin + Ms(n.Pick(50));
    for (;;) {
      const Clock::time_point now = Clock::now();
      const bool over = now >= end;
      if (over && !over_) {
        over_ = true;
        for (Node& n : nodes_) n.stop_at_prompt = true;
      }
      bool all_idle = true;
      for (Node& n : nodes_) {
        Reap(n);
        if (n.phase != Phase::kIdle) all_idle = false;
      }
      if (over_ && all_idle) break;
      if (!over_) StartCalls(now);
      for (Node& n : nodes_) {
        if (n.phase == Phase::kPlaying && n.due <= now && (n.hang_up || !n.keys.empty())) Act(n);
        // A question is answered once kx50 has been quiet for a moment; one
        // the callers cannot read, once it has been quiet for long.
        if (n.phase == Phase::kPlaying && !n.hang_up && n.keys.empty() && n.master >= 0) {
          if (now - n.last_rx > Ms(2000)) Settle(n, true);
          else if (now - n.last_rx > Ms(30)) Settle(n, false);
        }
        if (n.phase == Phase::kEnding && n.due <= now && n.pid > 0) {
          ++f_.stuck_calls;
          Note(n, "did not end after the hang-up: killed");
          kill(n.pid, SIGKILL);
          n.due = now + Ms(60000);
        }
        // A prompt the callers do not know leaves the call waiting: a fault
        // of the script or of the game, reported and hung up on.
        if (n.phase == Phase::kPlaying && !n.hang_up && n.keys.empty() && now - n.last_cue > Ms(10000)) {
          ++f_.silent_calls;
          std::string tail;  // the last 200 bytes, escapes shown as ^[
          for (char ch : n.received.substr(n.received.size() > 200 ? n.received.size() - 200 : 0)) {
            if (ch == '\x1b') tail += "^[";
            else if (static_cast<unsigned char>(ch) >= 0x20 && ch != 0x7f) tail += ch;
          }
          std::fprintf(stderr, "node %d (%s): no known prompt for 10 s; the last text: %s\n", n.index,
                       n.name.c_str(), tail.c_str());
          HangUp(n);
        }
        if (n.phase == Phase::kStarting && now - n.started > Ms(15000) && n.pid > 0) {
          ++f_.stuck_calls;
          Note(n, "sent nothing within 15 s of its start: killed");
          kill(n.pid, SIGKILL);
          HangUp(n);
        }
      }
      // A call that outlives the soak by a minute is stuck for good.
      if (over_ && !killed_all_ && now - end > Ms(60000)) {
        killed_all_ = true;
        for (Node& n : nodes_) {
          if (n.pid > 0) {
            ++f_.stuck_calls;
            kill(n.pid, SIGKILL);
          }
        }
      }
      std::vector<pollfd> fds;
      std::vector<Node*> owners;
      for (Node& n : nodes_) {
        if (n.master >= 0) {
          fds.push_back({n.master, POLLIN, 0});
          owners.push_back(&n);
        }
      }
      poll(fds.data(), fds.size(), 5);
      for (std::size_t i = 0; i < fds.size(); ++i) {
        if (fds[i].revents != 0) Receive(*owners[i]);
      }
    }
  }

  const Figures& figures() const { return f_; }
  void Park(int sector) { parked_sector_ = sector; }
  bool parked_visited() const { return parked_visited_; }
  const std::set<std::string>& unarrived() const { return unarrived_; }
  const std::set<std::string>& concealed() const { return concealed_; }
  const std::map<std::string, double>& quit_gold() const { return quit_gold_; }

  // The names under which a ship was named, all nodes.
  std::vector<std::string> NamesWithShips() const {
    std::vector<std::string> all;
    for (const Node& n : nodes_) all.insert(all.end(), n.names.begin(), n.names.end());
    return all;
  }

 private:
  void Note(const Node& n, const std::string& what) {
    if (o_.verbose || what.find("killed") != std::string::npos) {
      std::fprintf(stderr, "node %d (%s): %s\n", n.index, n.name.c_str(), what.c_str());
    }
  }

  // One node at a time starts: kx.def has a fixed name in the game folder, and
  // kx50 reads it at start-up, before it sends anything.
  void StartCalls(Clock::time_point now) {
    for (const Node& n : nodes_) {
      if (n.phase == Phase::kStarting) return;
    }
    for (Node& n : nodes_) {
      if (n.phase == Phase::kIdle && n.due <= now) {
        StartCall(n);
        return;
      }
    }
  }

  // The k-th caller of node n's pool.
  static std::string PoolName(const Node& n, int k) {
    return "Soak Caller " + std::to_string(n.index) + "-" + std::to_string(k);
  }

  void StartCall(Node& n) {
    // A returning caller or a new one, drawn by the node's own generator. Each
    // node has a fixed pool of callers, so the player file does not fill.
    std::vector<int> strangers;  // numbers of the pool's callers without a ship
    for (int k = 1; k <= pool_; ++k) {
      if (std::find(n.names.begin(), n.names.end(), PoolName(n, k)) == n.names.end()) strangers.push_back(k);
    }
    if (!strangers.empty() && (n.names.empty() || n.Draw() < 0.4)) {
      n.name = PoolName(n, strangers[static_cast<std::size_t>(n.Pick(static_cast<int>(strangers.size())))]);
      n.has_ship = false;
    } else {
      n.name = n.names[static_cast<std::size_t>(n.Pick(static_cast<int>(n.names.size())))];
      n.has_ship = true;
    }
    {
      std::ofstream drop(folder_ + "/kx.def", std::ios::trunc);
      drop << n.name << "\r\n9600\r\n3600\r\n";
    }
    // Close-on-exec: no other node's kx50 may hold this caller's side open.
    const int master = posix_openpt(O_RDWR | O_NOCTTY);
    if (master < 0 || fcntl(master, F_SETFD, FD_CLOEXEC) != 0 || grantpt(master) != 0 ||
        unlockpt(master) != 0) {
      std::perror("kx_soak: posix_openpt");
      std::exit(2);
    }
    const std::string slave = ptsname(master);
    const pid_t pid = fork();
    if (pid < 0) {
      std::perror("kx_soak: fork");
      std::exit(2);
    }
    if (pid == 0) {
      // kx50 in the game folder, the pty its controlling terminal and its
      // caller's line on standard input and output.
      setsid();
      const int line = open(slave.c_str(), O_RDWR);
      if (line < 0 || chdir(folder_.c_str()) != 0) _exit(120);
      termios t{};
      if (tcgetattr(line, &t) == 0) {
        cfmakeraw(&t);
        tcsetattr(line, TCSANOW, &t);
      }
      dup2(line, 0);
      dup2(line, 1);
      if (line > 1) close(line);
      setenv("KX50_COM1", "-", 1);
      SetChildEnv();
      execl(KX50_PATH, "kx50", "COM1", static_cast<char*>(nullptr));
      _exit(127);
    }
    ++f_.calls;
    quit_gold_.erase(n.name);  // known again only if this call ends by Quit
    n.across_maintenance = maintenance_running_;
    n.gold_seen = -1;
    n.gold_at_prompt = -1;
    n.redone = false;
    n.quit_next = false;
    n.quitting = false;
    n.pid = pid;
    n.master = master;
    n.received.clear();
    n.from = 0;
    n.noted = 0;
    n.sector = 0;
    n.naming = false;
    n.named_now = false;
    n.refused = false;
    n.reached_prompt = false;
    n.first_sector = 0;
    n.last_prompt.clear();
    n.keys.clear();
    n.hang_up = false;
    n.phase = Phase::kStarting;
    n.started = Clock::now();
    Note(n, n.has_ship ? "calls again" : "calls for the first time");
  }

  void Receive(Node& n) {
    char buf[8192];
    errno = 0;
    const ssize_t got = read(n.master, buf, sizeof buf);
    if (got <= 0) {
      // The line is gone: kx50 has ended or closed its side; its last words
      // (a goodbye, a refusal) still count.
      if (errno == EAGAIN || errno == EINTR) return;
      if (n.phase == Phase::kPlaying && n.noted < n.received.size()) {
        TakeNotes(n, PlainText(n.received, n.noted));
        n.noted = n.received.size();
      }
      HangUp(n);
      return;
    }
    if (n.phase == Phase::kStarting) {
      n.phase = Phase::kPlaying;  // the drop file is read
      n.last_cue = Clock::now();
    }
    n.received.append(buf, static_cast<std::size_t>(got));
    n.last_rx = Clock::now();
  }

  // The text kx50 sent from `from` on, escapes dropped; a cursor move or a
  // line end is a new line.
  static std::string PlainText(const std::string& raw, std::size_t from) {
    std::string out;
    for (std::size_t i = from; i < raw.size(); ++i) {
      const char ch = raw[i];
      if (ch == '\x1b' && i + 1 < raw.size() && raw[i + 1] == '[') {
        std::size_t j = i + 2;
        while (j < raw.size() && !(raw[j] >= '@' && raw[j] <= '~')) ++j;
        if (j < raw.size() && (raw[j] == 'H' || raw[j] == 'f' || raw[j] == 'J')) out += '\n';
        i = j;
      } else if (ch == '\r' || ch == '\n') {
        out += '\n';
      } else if (static_cast<unsigned char>(ch) >= 0x20 && ch != 0x7f) {
        out += ch;
      }
    }
    return out;
  }

  // The first number after `key` in text, as the game writes numbers (a
  // blank before it, large ones as 1.2E+07); -1 when there is none.
  static double NumberAfter(const std::string& text, const std::string& key) {
    const std::size_t at = text.find(key);
    if (at == std::string::npos) return -1;
    std::size_t i = at + key.size();
    while (i < text.size() && text[i] == ' ') ++i;
    if (i >= text.size() || text[i] < '0' || text[i] > '9') return -1;
    return std::strtod(text.c_str() + i, nullptr);
  }

  static bool EndsWith(const std::string& s, const std::string& tail) {
    return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
  }
  static bool Has(const std::string& s, const char* part) { return s.find(part) != std::string::npos; }

  // kx50 has gone quiet after sending something: the notes in what came,
  // then the question on its last line, answered or hung up on.
  void Settle(Node& n, bool long_quiet) {
    // Nothing new since the last answer: kx50 is at work (the silent-call
    // watch covers one that never answers).
    if (n.from >= n.received.size()) return;
    if (n.noted < n.received.size()) {
      // The sector panel drawn in what came.
      for (std::size_t at = n.received.find(kSectorAt, n.noted); at != std::string::npos;
           at = n.received.find(kSectorAt, at + 1)) {
        n.sector = std::atoi(n.received.c_str() + at + std::strlen(kSectorAt));
      }
      TakeNotes(n, PlainText(n.received, n.noted));
      if (n.sector == parked_sector_) parked_visited_ = true;
      for (std::size_t at = n.received.find(kGoldAt, n.noted); at != std::string::npos;
           at = n.received.find(kGoldAt, at + 1)) {
        const char* figure = n.received.c_str() + at + std::strlen(kGoldAt);
        while (*figure == ' ') ++figure;
        if (*figure >= '0' && *figure <= '9') n.gold_seen = std::strtod(figure, nullptr);
      }
      n.noted = n.received.size();
    }
    if (n.phase != Phase::kPlaying) return;
    const std::string text = PlainText(n.received, n.from);
    const std::size_t line_at = text.rfind('\n');
    const std::string prompt = line_at == std::string::npos ? text : text.substr(line_at + 1);
    if (!Answer(n, prompt, text)) {
      // No question the callers know: perhaps more is on its way.
      if (!long_quiet) return;
      ++f_.unanswerable;
      f_.unanswered.insert(prompt.substr(0, 100));
      Note(n, "cannot answer \"" + prompt + "\": hangs up");
      n.from = n.received.size();
      n.due = Clock::now();
      n.hang_up = true;
      n.by_signal = false;
      return;
    }
    n.from = n.received.size();
    std::string shape;  // the question with its numbers as #
    for (char ch : prompt) {
      if (ch >= '0' && ch <= '9') {
        if (shape.empty() || shape.back() != '#') shape += '#';
      } else if (ch != ',' || shape.empty() || shape.back() != '#') {
        shape += ch;
      }
    }
    ++f_.questions[shape.substr(0, 64)];
    n.last_prompt = prompt;
    n.last_cue = Clock::now();
  }

  void TakeNotes(Node& n, const std::string& text) {
    for (const NoteText& c : kNotes) {
      for (std::size_t at = text.find(c.text); at != std::string::npos; at = text.find(c.text, at + 1)) {
        const std::string rest = text.substr(at);
        switch (c.note) {
          case Note::kSector1Full:
            ++f_.sector1_full;
            if (f_.first_full_at < 0) {
              f_.first_full_at = std::chrono::duration<double>(Clock::now() - begin_).count();
            }
            n.refused = true;
            Note(n, "Sector 1 is full");
            break;
          case Note::kPlayerFileFull: ++f_.player_file_full; break;
          case Note::kNewcomer:
            ++f_.newcomers;
            if (n.has_ship) {
              ++f_.lost_at_return;
              Note(n, "named a ship before, but is a stranger now");
              n.names.erase(std::remove(n.names.begin(), n.names.end(), n.name), n.names.end());
              n.has_ship = false;
            }
            break;
          case Note::kThanks:
            ++f_.quits;
            // A call ended by Quit saves the ship as it was at the last main prompt.
            if (n.gold_at_prompt >= 0) quit_gold_[n.name] = n.gold_at_prompt;
            n.phase = Phase::kEnding;
            n.due = Clock::now() + Ms(10000);
            break;
          case Note::kCantGetThere:
          case Note::kSectorFull: ++f_.moves_refused; break;
          case Note::kNoFuel: ++f_.out_of_fuel; out_of_fuel_.insert(n.name); break;
          case Note::kMaintenance:
            ++f_.maintenance_seen;
            // The maintenance rewrites every ship: the calls on now see it
            // merged into their own at some later save.
            maintenance_running_ = true;
            maintenance_node_ = n.index;
            for (Node& other : nodes_) {
              if (other.phase != Phase::kIdle) other.across_maintenance = true;
            }
            ++f_.credits.maintenance_runs;
            break;
          case Note::kLotteryWin: f_.credits.gold += std::max(0.0, NumberAfter(rest, "You win ")); break;
          case Note::kBetWon: f_.credits.gold += n.bet; break;
          case Note::kBetLost: break;
          case Note::kRecoverGold:
            if (Has(rest.substr(0, rest.find('\n')), "grams of gold")) {
              f_.credits.gold += std::max(0.0, NumberAfter(rest, "You recover "));
              f_.unsure_gold += std::max(0.0, NumberAfter(rest, "You recover "));
            }
            break;
        }
      }
    }
  }

  // The cargo field of the good a trading question names.
  static int GoodField(const std::string& p) {
    static constexpr const char* kGoods[4] = {" holds of Food", " holds of Minerals", " holds of Electronics",
                                              " holds of Computers"};
    for (int k = 0; k < 4; ++k) {
      if (Has(p, kGoods[k])) return kx::soak::kCargo1 + k;
    }
    return kx::soak::kCargo1;
  }

  // An answer just typed whose effect on the ship is `change` if the game
  // takes it; the text that follows tells (see ResolvePending).
  void Expect(Node& n, const kx::soak::Change& change, Flow flow, const char* kind = "", double amount = 0) {
    if (n.keys.empty()) return;  // hung up instead
    n.pending = true;
    n.pending_change = change;
    n.pending_flow = flow;
    n.pending_kind = kind;
    n.pending_amount = amount;
  }

  void Commit(Node& n, const kx::soak::Change& change, const Flow& flow) {
    for (int k = 0; k < kx::soak::kLedgerFields; ++k) {
      n.change.lo[static_cast<std::size_t>(k)] += change.lo[static_cast<std::size_t>(k)];
      n.change.hi[static_cast<std::size_t>(k)] += change.hi[static_cast<std::size_t>(k)];
    }
    f_.gold_made += flow.gold_made;
    f_.gold_unmade += flow.gold_unmade;
    if (flow.gold_made != 0 || flow.gold_unmade != 0) ++f_.gold_ops;
    f_.goods_made += flow.goods_made;
    f_.goods_unmade += flow.goods_unmade;
  }

  // What followed the last answer: a refusal undoes it, a bet's outcome or
  // a mail order's shipment completes it.
  void ResolvePending(Node& n, const std::string& text) {
    if (!n.pending) return;
    n.pending = false;
    kx::soak::Change change;
    Flow flow;
    if (n.pending_kind == "bet") {
      if (Has(text, "You win!")) {
        change.Add(kx::soak::kGold, n.pending_amount);
        flow.gold_made = n.pending_amount;
      } else if (Has(text, "You lost..")) {
        change.Add(kx::soak::kGold, -n.pending_amount);
        flow.gold_unmade = n.pending_amount;
      } else if (!Has(text, "You don't have that much..")) {
        change.Widen(kx::soak::kGold, n.pending_amount, n.pending_amount);
        f_.unsure_gold += n.pending_amount;
      }
      return Commit(n, change, flow);
    }
    if (n.pending_kind == "mail") {
      if (!Has(text, "Order placed")) return;
      const double c = n.pending_amount;
      change.Add(kx::soak::kGold, -(500 * c + 2500));
      flow.gold_unmade = 500 * c + 2500;
      change.Add(kx::soak::kFighters, c);
      // Up to a fifth of an order may be lost on the way.
      if (Has(text, "Some fighters may have been destroyed")) change.Widen(kx::soak::kFighters, std::ceil(c / 5), 0);
      return Commit(n, change, flow);
    }
    static constexpr const char* kRefusals[] = {"I can't do that..", "You can't buy that many..",
                                                "You don't have enough gold for that many...", "You only have ",
                                                "Try that again.."};
    for (const char* refusal : kRefusals) {
      if (Has(text, refusal)) return;
    }
    Commit(n, n.pending_change, n.pending_flow);
  }

  // A shipyard's count question answered with c: its price a unit, and the
  // ship's field it fills.
  void ShipyardQuantity(Node& n, const std::string& p, double c) {
    if (!Has(p, " gAu each (max ") && !Has(p, "at 1 gAu per gram")) return;
    const double price = Has(p, "at 1 gAu per gram") ? 1 : kx::soak::AmountBefore(p, " gAu each");
    if (std::isnan(price) || c < 1) return;
    kx::soak::Change change;
    change.Add(kx::soak::kGold, -c * price);
    if (Has(p, "Buy how many fighters")) change.Add(kx::soak::kFighters, c);
    if (Has(p, "Buy how many mines")) change.Add(kx::soak::kMines, c);
    if (Has(p, "Buy how many holds at")) change.Add(kx::soak::kHolds, c);
    if (Has(p, "fuel at 1 gAu per gram")) change.Add(kx::soak::kFuel, c);
    Expect(n, change, {0, c * price, 0, 0});
  }

  // A yes to an offer with its price on the screen: a piece of equipment,
  // a laser cannon class, the trap cleaning, a class upgrade.
  void PaidYes(Node& n, const std::string& p, const std::string& text) {
    double price = std::nan("");
    if (Has(p, " gAu (y/n)? ")) price = kx::soak::AmountBefore(p, " gAu (y/n)? ");
    if (Has(p, "Do you wish to upgrade your ship? ")) price = kx::soak::AmountBefore(text, " gau.");
    if (Has(p, "Verify ownership for 2000 grams of fuel")) {
      kx::soak::Change change;
      change.Add(kx::soak::kFuel, -2000);
      return Expect(n, change, {});
    }
    if (std::isnan(price)) return;
    kx::soak::Change change;
    change.Add(kx::soak::kGold, -price);
    Expect(n, change, {0, price, 0, 0});
  }

  // The commands whose every effect on the ship's figures the ledger knows.
  static bool Modelled(const std::string& key) {
    static const std::set<std::string> kKnown = {"D", "I", "H", "P", "Q", "M", "R", "F", "L", "O", "O-M", "O-O", "O-G", "O-B"};
    return kKnown.count(key) != 0;
  }

  // Another caller's ship in the same sector may fight, salvage or trade
  // with this one while its command runs.
  bool Crowded(const Node& n) const {
    for (const Node& other : nodes_) {
      if (&other != &n && other.phase == Phase::kPlaying && n.sector != 0 && other.sector == n.sector) return true;
    }
    return false;
  }

  // Each figure after `key` in the screen, times `sign`, into the field.
  // `then`: the text that must follow the figure.
  void AddEach(Node& n, const std::string& s, const std::string& key, int field, double sign, const std::string& then) {
    for (std::size_t at = s.find(key); at != std::string::npos; at = s.find(key, at + 1)) {
      const std::string rest = s.substr(at + key.size(), 40);
      const double v = kx::soak::ReadFigure(rest);
      std::size_t end = rest.find_first_not_of(' ');
      end = rest.find(' ', end == std::string::npos ? 0 : end);
      if (std::isnan(v) || end == std::string::npos || rest.compare(end, then.size(), then) != 0) continue;
      n.change.Add(field, sign * v);
      n.change.Widen(field, 1e-6 * v, 1e-6 * v);
    }
  }

  // Ends the command just played at this main prompt: its screen's own
  // effects added, the reason it cannot be checked noted.
  void EndCommand(Node& n) {
    n.screen = PlainText(n.received, n.command_from);
    std::string& s = n.screen;
    // A goods port or a shipyard charges fuel for docking before any question.
    if (n.command == "P" && !Has(s, "There is no port here..") && !Has(s, "You don't have enough fuel to port")) {
      n.change.Add(kx::soak::kFuel, -n.base.port_cost);
    }
    // A move that went pays its fuel as Info costed it before; anything met on
    // the way in (fighters, mines, a raid) is another's doing.
    if (n.command == "M" && n.sector != n.command_sector) {
      n.change.Add(kx::soak::kFuel, -n.base.move_cost);
      // Berserker fighters take fighters; a fight the caller joins is
      // outside the ledger.
      AddEach(n, s, "You lost ", kx::soak::kFighters, -1, " fighters");
    }
    // The sector is looked at again after other commands too (stationing):
    // its mines and vampires strike then as well.
    AddEach(n, s, "They eat ", kx::soak::kFuel, -1, " grams of fuel");
    AddEach(n, s, "You lose ", kx::soak::kFighters, -1, " fighters to gravitic mines");
    if (n.command == "M" && Has(s, "A)ttack  R)etreat")) n.skip = "a fight on arrival";
    if (n.command == "L" && (Has(s, "your attack force") || Has(s, "Enter sector fighter password"))) {
      n.skip = "an attack on a colony";
    }
    // Stationing: the own group comes back aboard first, unseen but for the
    // count the question then shows; what is left in the sector leaves the ship.
    if (n.command == "F") {
      const std::size_t ask = s.rfind("You have ");
      if (Has(s, "Chameleon") || Has(s, "A)ttack  R)etreat")) {
        n.skip = "a fight at stationing";
      } else if (ask != std::string::npos && Has(s.substr(ask), "# to leave in this sector? ")) {
        const double aboard = kx::soak::ReadFigure(s.substr(ask + 9));
        const std::size_t left_at = s.find(" fighters stationed.", ask);
        double left = 0;
        if (left_at != std::string::npos) {
          const std::size_t line = s.rfind('\n', left_at);
          left = kx::soak::ReadFigure(s.substr(line + 1, left_at - line - 1));
        }
        if (std::isnan(aboard) || std::isnan(left)) {
          n.skip = "stationing not read";
        } else {
          n.change.Add(kx::soak::kFighters, aboard - left - n.base.value[kx::soak::kFighters]);
        }
      } else {
        n.change.Widen(kx::soak::kFighters, 0, HUGE_VAL);  // a group taken back, its count not shown
      }
    }
    for (std::size_t at = s.find("Congratulations!!!!  You win "); at != std::string::npos;
         at = s.find("Congratulations!!!!  You win ", at + 1)) {
      const double won = kx::soak::ReadFigure(s.substr(at + 29));
      if (std::isnan(won)) continue;
      n.change.Add(kx::soak::kGold, won);
      n.change.Widen(kx::soak::kGold, 1e-6 * won, 1e-6 * won);
      f_.gold_made += won;
    }
    if (n.skip.empty() && !n.modelled) {
      // The first key whose rules the ledger does not follow names the skip.
      std::string first = n.command.substr(0, 1);
      if (first == "O") {
        for (std::size_t at = 2; at < n.command.size(); at += 2) {
          if (!Modelled("O-" + n.command.substr(at, 1))) {
            first = "O-" + n.command.substr(at, 1);
            break;
          }
        }
      }
      n.skip = "not in the ledger: " + first;
    }
    if (n.skip.empty() && n.across_maintenance) n.skip = "the call was on while the maintenance ran";
    if (n.skip.empty() && Crowded(n)) n.skip = "another caller's ship in the sector";
  }

  // The ship read again after a command: the change checked against the rules.
  void CheckCommand(Node& n) {
    if (!n.skip.empty()) {
      ++f_.ledger_skipped[n.skip];
      // What such a command did to the ship's gold is not explained by any rule seen.
      const double moved = n.reading.value[kx::soak::kGold] - n.base.value[kx::soak::kGold];
      if (!std::isnan(moved)) f_.unsure_gold += std::fabs(moved);
      return;
    }
    ++f_.ledger_checked;
    const std::vector<std::string> lines = kx::soak::CheckChange(n.base, n.reading, n.change);
    if (lines.empty()) return;
    ++f_.ledger_failed;
    std::string block = "node " + std::to_string(n.index) + " (" + n.name + "), command " + n.command + ":";
    for (const std::string& line : lines) block += "\n      " + line;
    std::string screen;
    for (char ch : n.screen.substr(0, 1500)) screen += ch == '\n' ? std::string("\n        | ") : std::string(1, ch);
    block += "\n      the screen:\n        | " + screen;
    f_.ledger_findings.push_back(block);
  }

  // The ledger's part of a main prompt: true when it typed a Redo or Info
  // to read the ship, false when a command is to be chosen.
  bool LedgerPrompt(Node& n) {
    switch (n.ledger) {
      case LedgerStep::kCommand:
        EndCommand(n);
        [[fallthrough]];
      case LedgerStep::kNone:
        n.reading = kx::soak::ShipReading();
        n.ledger = LedgerStep::kRedraw;
        ++f_.ledger_readings;
        n.redone = true;
        Type(n, "D\r", 0);
        return true;
      case LedgerStep::kRedraw:
        kx::soak::ReadPanels(n.received.substr(n.from), n.reading);
        n.ledger = LedgerStep::kInfo;
        ++f_.ledger_readings;
        Type(n, "I\r", 0);
        return true;
      case LedgerStep::kInfo:
        kx::soak::ReadInfo(PlainText(n.received, n.from), n.reading);
        if (n.has_base) CheckCommand(n);
        n.base = n.reading;
        n.has_base = true;
        n.ledger = LedgerStep::kCommand;
        n.change = kx::soak::Change();
        n.pending = false;
        n.skip.clear();
        n.modelled = true;
        n.command_from = n.received.size();
        n.command_sector = n.sector;
        if (Crowded(n)) n.skip = "another caller's ship in the sector";
        return false;
    }
    return false;
  }

  // The gold on file of the ship named `name`; NaN when no slot holds it.
  double SavedGold(const std::string& name) const {
    try {
      const kx::store::Folder folder = kx::store::Folder::Open(folder_);
      const kx::store::RecordFile file = kx::store::RecordFile::Open(
          "players.fil", kx::store::PlayerRecord::kLength, kx::store::Access::kReadOnly, folder);
      const std::string padded = kx::store::FixedText(name, 24);
      for (const kx::store::PlayerRecord& p : file.ReadRecords<kx::store::PlayerRecord>(1, file.RecordCount())) {
        if (!p.IsFree() && std::string(p.player_name) == padded) return p.gold;
      }
    } catch (const kx::RunError&) {
    }
    return std::nan("");
  }

  // A call ends: the command it was in, if any, goes unchecked.
  void LedgerCallEnds(Node& n) {
    if (n.has_base && (n.ledger == LedgerStep::kCommand || n.ledger == LedgerStep::kRedraw ||
                       n.ledger == LedgerStep::kInfo)) {
      ++f_.ledger_skipped["the call ended during the command or its reading"];
      // What the unfinished command did to the ship's gold: the record as the
      // ended call left it (the ship's whole gold where it cannot be read).
      const double gold = n.base.value[kx::soak::kGold];
      const double saved = SavedGold(n.name);
      if (!std::isnan(gold)) f_.unsure_gold += std::isnan(saved) ? gold : std::fabs(saved - gold);
    }
    // An answer typed just before the line went: taken or not, nobody saw.
    if (n.pending) {
      f_.unsure_gold += n.pending_flow.gold_made + n.pending_flow.gold_unmade + std::fabs(n.pending_amount);
      f_.unsure_goods += n.pending_flow.goods_made + n.pending_flow.goods_unmade;
    }
    n.ledger = LedgerStep::kNone;
    n.has_base = false;
    n.pending = false;
  }

  // Types keys after a short think, or hangs up instead.
  void Type(Node& n, std::string keys, double hang_up_odds) {
    n.due = Clock::now() + Ms(n.Pick(15));
    if ((n.stop_at_prompt && !n.quitting) || n.Draw() < hang_up_odds) {
      n.hang_up = true;
      n.by_signal = n.Draw() < 0.5;
      return;
    }
    n.keys = std::move(keys);
  }

  // A sector to go to or to look at: mostly one connected to the ship's, now
  // and then any; never the parked sector.
  int PickSector(Node& n, bool moving = false) {
    const std::vector<int>& next = n.sector >= 1 && n.sector < static_cast<int>(map_.size())
                                       ? map_[static_cast<std::size_t>(n.sector)]
                                       : map_[0];
    // A mover heads for a shipyard now and then.
    const int here = n.sector >= 1 && n.sector < static_cast<int>(map_.size()) ? to_shipyard_[static_cast<std::size_t>(n.sector)] : -1;
    if (moving && here > 0 && n.Draw() < 0.4) {
      for (int t : next) {
        if (t != parked_sector_ && to_shipyard_[static_cast<std::size_t>(t)] == here - 1) return t;
      }
    }
    for (int tries = 0; tries < 20; ++tries) {
      const int target = n.Draw() < 0.9 && !next.empty()
                             ? next[static_cast<std::size_t>(n.Pick(static_cast<int>(next.size())))]
                             : 1 + n.Pick(o_.sectors);
      if (target != parked_sector_) return target;
    }
    return 1;
  }

  // A count from 0 to most: often all, often none, else any.
  std::string PickCount(Node& n, double most) {
    if (most < 1) return "0";
    const double r = n.Draw();
    const long m = static_cast<long>(most);
    const long c = r < 0.4 ? m : r < 0.7 ? 0 : n.Pick(static_cast<int>(std::min<long>(m, 1000000)) + 1);
    return std::to_string(c);
  }

  // Answers the question on kx50's last line; false when the callers do not
  // know it. `text` is all that came with it.
  bool Answer(Node& n, const std::string& p, const std::string& text) {
    constexpr double kHangUp = 0.02;  // at any prompt
    ResolvePending(n, text);
    if (n.naming && !Has(p, "Enter a name for your ship")) {
      // The ship's record is written once kx50 goes on after the "y".
      n.naming = false;
      n.names.push_back(n.name);
      n.has_ship = true;
      n.named_now = true;
      ++f_.ships_named;
      const kx::store::PlayerRecord fresh = kx::store::NewPlayerRecord("", "", {}, 0);
      f_.credits.gold += fresh.gold;
      f_.credits_new_gold += fresh.gold;
      for (int k = 1; k <= 4; ++k) f_.credits.goods += fresh.cargo(k);
      f_.credits.fighters += fresh.fighters;
      f_.credits.mines += fresh.mines;
    }
    auto yes_no = [&](double yes) { Type(n, n.Draw() < yes ? "y\r" : "n\r", kHangUp); };
    auto pick = [&](const char* choices) {
      const std::size_t count = std::strlen(choices);
      Type(n, std::string(1, choices[n.Pick(static_cast<int>(count))]) + "\r", kHangUp);
    };
    if (EndsWith(p, "Option (H=help)? ")) {
      if (maintenance_running_ && maintenance_node_ == n.index) maintenance_running_ = false;
      // Not every change of gold redraws its figure; a Redo draws it anew.
      n.gold_at_prompt = n.redone ? n.gold_seen : -1;
      n.redone = false;
      if (!n.reached_prompt) n.first_sector = n.sector;
      n.reached_prompt = true;
      // A ship that has moved on is listed where it went.
      if (n.sector != n.first_sector) {
        unarrived_.erase(n.name);
        concealed_.erase(n.name);
      }
      Choose(n);
    } else if (EndsWith(p, "Option:? ")) {
      ChooseAdvanced(n);
    } else if (Has(p, "Hit <RETURN>")) {
      Type(n, "\r", kHangUp);
    } else if (Has(p, "Enter a name for your ship")) {
      n.naming = false;
      Type(n, "Soak Ship " + std::to_string(n.Pick(100000)) + "\r", kHangUp);
    } else if (p == "y/n? ") {
      Type(n, "y\r", kHangUp);
      if (!n.keys.empty()) n.naming = true;
    } else if (Has(p, "Are you sure you want to quit")) {
      yes_no(n.quitting ? 1.0 : 0.9);
    } else if (Has(p, "A)ttack  R)etreat  C)ommandeer  P)assword  S)elf-destruct? ")) {
      const double r = n.Draw();
      Type(n, r < 0.6 ? "R\r" : r < 0.75 ? "A\r" : r < 0.9 ? "P\r" : r < 0.97 ? "C\r" : "S\r", kHangUp);
    } else if (Has(p, "irreversible") || Has(p, "Enter it (Y/n)")) {
      // Self-destruct is not confirmed; the vortex is passed by, as its hulls
      // double gold and fuel unseen, so the galaxy's gold stays accountable.
      Type(n, "n\r", kHangUp);
    } else if (Has(p, "Activate cloaking device")) {
      yes_no(0.3);
      // The ship stays off the lists until it next enters a sector, even
      // once the next sign-on has switched the cloak off.
      if (n.keys == "y\r") concealed_.insert(n.name);
    } else if (Has(p, "are you sure you wish to rebel")) {
      yes_no(0.3);
    } else if (Has(p, "Sell how many holds of ") && Has(p, "(max ")) {
      const std::string c = PickCount(n, NumberAfter(p, "(max "));
      const double count = std::atof(c.c_str());
      const double price = NumberAfter(p, " at ");
      f_.credits.gold += count * price;
      f_.sold_holds += std::atol(c.c_str());
      Type(n, c + "\r", kHangUp);
      // The port pays the price for each hold and takes the holds off its demand.
      kx::soak::Change sale;
      sale.Add(kx::soak::kGold, count * price);
      sale.Add(GoodField(p), -count);
      Expect(n, sale, {count * price, 0, 0, 2 * count});
    } else if (Has(p, "Buy how many holds of ") && Has(p, "(max ")) {
      const std::string c = PickCount(n, NumberAfter(p, "(max "));
      const double count = std::atof(c.c_str());
      const double price = NumberAfter(p, " at ");
      f_.bought_holds += std::atol(c.c_str());
      Type(n, c + "\r", kHangUp);
      kx::soak::Change purchase;
      purchase.Add(kx::soak::kGold, -count * price);
      purchase.Add(GoodField(p), count);
      Expect(n, purchase, {0, count * price, 0, 0});
    } else if (Has(p, "There are ") && Has(p, " holds of ") && Has(p, "(max ")) {
      const std::string c = PickCount(n, NumberAfter(p, "(max "));
      f_.planet_holds += std::atol(c.c_str());
      Type(n, c + "\r", kHangUp);
      // Taken from the planet's stock into the holds: the galaxy keeps them.
      kx::soak::Change take;
      take.Add(GoodField(p), std::atof(c.c_str()));
      Expect(n, take, {});
    } else if (Has(p, "(max ") && EndsWith(p, ")? ")) {
      // Any other count with its maximum shown: fighters, mines, fuel, gold, units.
      const std::string c = PickCount(n, NumberAfter(p, "(max "));
      if (Has(p, "Buy how many fighters")) f_.credits.fighters += std::atof(c.c_str());
      if (Has(p, "Buy how many mines")) f_.credits.mines += std::atof(c.c_str());
      Type(n, c + "\r", kHangUp);
      ShipyardQuantity(n, p, std::atof(c.c_str()));
    } else if (Has(p, "No. of fighters you will attack with? ")) {
      if (Has(text, "Armageddon") && text.find("Armageddon") < text.rfind("Fighters available")) {
        // Beating the cruiser pays 10,000,000 gAu: counted as if every attack won.
        f_.credits.gold += 10000000;
        f_.unsure_gold += 10000000;
      }
      Type(n, PickCount(n, std::min(NumberAfter(p, "Fighters available: "), 50.0)) + "\r", kHangUp);
    } else if (Has(p, "attempt commandeer with? ")) {
      Type(n, "0\r", kHangUp);
    } else if (Has(p, "Amount to expend on Laser shot")) {
      Type(n, n.Draw() < 0.5 ? "0\r" : std::to_string(1 + n.Pick(5000)) + "\r", kHangUp);
    } else if (Has(p, "# to leave in this sector? ")) {
      Type(n, PickCount(n, NumberAfter(p, "You have ")) + "\r", kHangUp);
    } else if (Has(p, "Armageddon") && EndsWith(p, "fighters.")) {
      Type(n, "\r", kHangUp);
    } else if (EndsWith(p, "(y/n)? ") || EndsWith(p, "(y/N)? ") || EndsWith(p, "(Y/n)? ") ||
               EndsWith(p, "(y/N)") || EndsWith(p, "Do you wish to upgrade your ship? ")) {
      yes_no(Has(p, "quit") ? 0.9 : 0.5);
      if (n.keys == "y\r") PaidYes(n, p, text);
    } else if (Has(p, "assword")) {
      Type(n, n.Draw() < 0.8 ? "soak\r" : " \r", kHangUp);
    } else if (EndsWith(p, "(N/b/c)? ")) {
      pick("Nbc");
    } else if (EndsWith(p, "(F/c)? ")) {
      pick("Fc");
    } else if (EndsWith(p, "(h/l)? ")) {
      pick("hl");
    } else if (EndsWith(p, "(s/f)? ")) {
      pick("sf");
    } else if (EndsWith(p, "(l/d/t)? ")) {
      pick("ldt");
    } else if (EndsWith(p, "(p/D)? ")) {
      pick("pD");
    } else if (Has(p, "Move to? ")) {
      Type(n, std::to_string(PickSector(n, true)) + "\r", kHangUp);
    } else if (Has(p, "Where do you want to go? ") || Has(p, "Target sector") ||
               Has(p, "Sector to scan? ") || Has(p, "Which sector do you wish to mine? ") ||
               Has(p, "Path to send disrupt signal along") || (Has(p, " sector (1-") && EndsWith(p, ")? "))) {
      Type(n, std::to_string(PickSector(n)) + "\r", kHangUp);
    } else if (Has(p, "Exact Name of player for which to hunt: ")) {
      const Node& other = nodes_[static_cast<std::size_t>(n.Pick(static_cast<int>(nodes_.size())))];
      Type(n, (other.names.empty() ? std::string("Nobody") : other.names.front()) + "\r", kHangUp);
    } else if (Has(p, "Buy how many tickets")) {
      const int tickets = n.Pick(4);
      Type(n, std::to_string(tickets) + "\r", kHangUp);
      kx::soak::Change paid;
      paid.Add(kx::soak::kGold, -100.0 * tickets);
      Expect(n, paid, {0, 100.0 * tickets, 0, 0});
    } else if (Has(p, "Your lucky number (0-999)? ")) {
      Type(n, std::to_string(n.Pick(1000)) + "\r", kHangUp);
    } else if (Has(p, "How much do you wish to bet? ")) {
      n.bet = n.Draw() < 0.2 ? 0 : 1 + n.Pick(2000);
      Type(n, std::to_string(static_cast<long>(n.bet)) + "\r", kHangUp);
      Expect(n, {}, {}, "bet", n.bet);
    } else if (Has(p, "Mail-order how many fighters? ")) {
      const int c = n.Pick(6);
      f_.credits.fighters += c;
      Type(n, std::to_string(c) + "\r", kHangUp);
      Expect(n, {}, {}, "mail", c);
    } else if (Has(p, "(min. 2500)? ")) {
      Type(n, n.Draw() < 0.5 ? "0\r" : "2500\r", kHangUp);
    } else {
      return false;
    }
    return true;
  }

  // A command at the main prompt. A ship in sector 1 moves on first, as a
  // caller does who wants to play, so sector 1 fills only by fault.
  void Choose(Node& n) {
    if (!n.stop_at_prompt && !n.quit_next && LedgerPrompt(n)) return;
    ++f_.commands;
    const bool stuck = out_of_fuel_.count(n.name) != 0;
    const bool must_move = n.sector == 1 && !stuck;
    if (!must_move && n.Draw() < 0.03) return Type(n, "", 1.0);
    // Keys and their weights; O opens the advanced options.
    // A port or a planet here makes P or L likelier.
    const std::size_t at = n.sector >= 1 && n.sector < static_cast<int>(map_.size()) ? static_cast<std::size_t>(n.sector) : 0;
    const int port = at != 0 && port_class_[at] != 0 ? (port_class_[at] == 5 ? 40 : 20) : 3;
    const int planet = at != 0 && planet_[at] ? 20 : 3;
    const std::pair<char, int> kMain[] = {
        {'M', 30}, {'P', port}, {'L', planet}, {'A', 6}, {'F', 5}, {'R', 3}, {'C', 4},
        {'I', 3},  {'D', 3},  {'H', 2}, {'O', 24}, {'Q', 4},
    };
    char key = 'M';
    if (stuck) {
      key = 'Q';
    } else if (!must_move) {
      int total = 0;
      for (const auto& k : kMain) total += k.second;
      int r = n.Pick(total);
      for (const auto& k : kMain) {
        if ((r -= k.second) < 0) {
          key = k.first;
          break;
        }
      }
    }
    // Most quits come right after a Redo, so the gold on file can be
    // compared with the figure the caller saw last.
    if (n.stop_at_prompt && !n.quitting) {
      // The soak is over: a caller at the main prompt leaves by Redo and Quit.
      n.quitting = true;
      n.quit_next = true;
      key = 'D';
    } else if (n.quit_next) {
      n.quit_next = false;
      key = 'Q';
    } else if (key == 'Q' && !stuck && n.Draw() < 0.7) {
      n.quit_next = true;
      key = 'D';
    }
    n.redone = key == 'D';
    n.command = std::string(1, key);
    n.modelled = Modelled(n.command);
    ++f_.keys[std::string(1, key)];
    if (key == 'M') ++f_.moves;
    if (key == 'D') ++f_.redos;
    if (key == 'I') ++f_.infos;
    Type(n, std::string(1, key) + "\r", 0);
  }

  // A command of the advanced options; M goes back to the main prompt.
  void ChooseAdvanced(Node& n) {
    static constexpr std::pair<char, int> kAdvanced[] = {
        {'G', 8}, {'S', 8}, {'W', 6}, {'R', 2}, {'T', 6}, {'O', 6}, {'B', 6},
        {'E', 6}, {'A', 6}, {'P', 6}, {'V', 4}, {'M', 20},
    };
    int total = 0;
    for (const auto& k : kAdvanced) total += k.second;
    int r = n.Pick(total);
    char key = 'M';
    for (const auto& k : kAdvanced) {
      if ((r -= k.second) < 0) {
        key = k.first;
        break;
      }
    }
    ++f_.keys["O-" + std::string(1, key)];
    n.command += "-" + std::string(1, key);
    n.modelled = n.modelled && Modelled("O-" + std::string(1, key));
    Type(n, std::string(1, key) + "\r", 0.01);
  }

  void Act(Node& n) {
    if (n.hang_up) {
      n.hang_up = false;
      if (n.by_signal) {
        ++f_.hangups_signalled;
        Note(n, "hangs up (SIGHUP) at \"" + n.last_prompt + "\"");
        kill(n.pid, SIGHUP);
        n.phase = Phase::kEnding;
        n.due = Clock::now() + Ms(10000);
      } else {
        ++f_.hangups_closed;
        Note(n, "hangs up (line closed) at \"" + n.last_prompt + "\"");
        HangUp(n);
      }
      return;
    }
    const std::string keys = std::move(n.keys);
    n.keys.clear();
    if (write(n.master, keys.data(), keys.size()) != static_cast<ssize_t>(keys.size())) {
      HangUp(n);
    }
  }

  // Closes the caller's side; kx50 has a while to end.
  void HangUp(Node& n) {
    if (n.master >= 0) close(n.master);
    n.master = -1;
    if (n.phase != Phase::kEnding) n.due = Clock::now() + Ms(10000);
    n.phase = n.pid > 0 ? Phase::kEnding : Phase::kIdle;
    n.keys.clear();
    n.hang_up = false;
  }

  // Collects a kx50 that has ended; the node waits a little and calls again.
  void Reap(Node& n) {
    if (n.pid <= 0) return;
    int status = 0;
    if (waitpid(n.pid, &status, WNOHANG) != n.pid) return;
    const bool clean = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    const bool killed_by_us = WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
    if (!clean && !killed_by_us) {
      ++f_.failed_exits;
      std::fprintf(stderr, "node %d (%s): kx50 ended with %s %d\n", n.index, n.name.c_str(),
                   WIFEXITED(status) ? "status" : "signal",
                   WIFEXITED(status) ? WEXITSTATUS(status) : WTERMSIG(status));
    }
    // What came in after the last look (a goodbye, a refusal) still counts.
    if (n.master >= 0) {
      while (true) {
        pollfd p{n.master, POLLIN, 0};
        if (poll(&p, 1, 0) <= 0) break;
        char buf[8192];
        const ssize_t got = read(n.master, buf, sizeof buf);
        if (got <= 0) break;
        n.received.append(buf, static_cast<std::size_t>(got));
      }
      if (n.phase == Phase::kStarting) n.phase = Phase::kPlaying;
      if (n.phase == Phase::kPlaying) TakeNotes(n, PlainText(n.received, n.noted));
      close(n.master);
      n.master = -1;
    }
    LedgerCallEnds(n);
    // A ship named in a call that ended before the main prompt has not
    // arrived in sector 1, so the game has not listed it there.
    if (n.named_now && !n.reached_prompt) unarrived_.insert(n.name);
    n.pid = -1;
    n.phase = Phase::kIdle;
    n.hang_up = false;
    n.keys.clear();
    n.naming = false;
    // A caller sent away tries again a little later.
    n.due = Clock::now() + Ms(n.Pick(100) + (n.refused ? 500 : 0));
    Note(n, "call ended");
  }

  Options o_;
  std::string folder_;
  std::vector<Node> nodes_;
  std::vector<std::vector<int>> map_;   // map_[s]: the sectors connected to s
  std::set<std::string> out_of_fuel_;   // callers who cannot move any more
  std::set<std::string> unarrived_;     // named a ship, never reached the main prompt with it since
  std::set<std::string> concealed_;     // cloaked at a game's end, not moved on since
  std::map<std::string, double> quit_gold_;  // callers whose last call ended by Quit: the gold they last saw
  int parked_sector_ = 0;               // the sector kept out of play; 0 = none
  bool parked_visited_ = false;         // a caller got there all the same (a random warp)
  Figures f_;
  int pool_ = 1;  // callers of each node
  int veterans_ = 0;                   // callers whose ships were seated before the play
  std::vector<int> port_class_;        // port_class_[s]: the port of sector s, 0 = none
  std::vector<bool> planet_;           // planet_[s]: sector s has a planet
  std::vector<int> to_shipyard_;       // jumps from s to the nearest Class 5 port; -1 = none reachable
  Clock::time_point begin_;
  bool over_ = false;
  bool maintenance_running_ = false;  // seen begun, its caller not yet at the main prompt
  int maintenance_node_ = 0;          // the node whose caller saw it begin
  bool killed_all_ = false;  // the calls left a minute after the end were killed
};

std::vector<uint8_t> ReadWhole(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

}  // namespace

int main(int argc, char** argv) {
  const Options o = ParseOptions(argc, argv);
  signal(SIGPIPE, SIG_IGN);

  std::string folder = o.folder;
  bool temporary = false;
  if (folder.empty()) {
    char name[] = "/tmp/kx_soak.XXXXXX";
    if (mkdtemp(name) == nullptr) {
      std::perror("kx_soak: mkdtemp");
      return 2;
    }
    folder = name;
    temporary = true;
  }
  std::filesystem::remove(folder + "/kx50.ERR");
  // The nodes' clock: moved so that it passes midnight midnight_at seconds
  // into the play (a second is allowed for making the galaxy).
  long clock_offset = 0;  // seconds the nodes' clock is ahead of ours
  if (o.midnight) {
    if (access(kFakeTimeLib, R_OK) != 0) {
      std::fprintf(stderr, "kx_soak: %s is missing (Debian package libfaketime); or run with --no-midnight\n",
                   kFakeTimeLib);
      return 2;
    }
    const time_t now = time(nullptr);
    tm next{};
    localtime_r(&now, &next);
    next.tm_mday += 1;
    next.tm_hour = next.tm_min = next.tm_sec = 0;
    next.tm_isdst = -1;
    clock_offset = static_cast<long>(mktime(&next) - now) - static_cast<long>(o.midnight_at) - 1;
    g_child_env = {{"LD_PRELOAD", kFakeTimeLib},
                   {"FAKETIME", (clock_offset >= 0 ? "+" : "") + std::to_string(clock_offset)},
                   {"FAKETIME_DONT_FAKE_MONOTONIC", "1"}};
    // Programs built with AddressSanitizer want its runtime first of all
    // libraries; libfaketime ahead of it does no harm to it.
    const char* asan = std::getenv("ASAN_OPTIONS");
    g_child_env.emplace_back("ASAN_OPTIONS",
                             std::string(asan != nullptr && *asan != 0 ? std::string(asan) + ":" : "") +
                                 "verify_asan_link_order=0");
  }
  const int made = RunProgram({KXSETUP_PATH, "--force", "--sectors", std::to_string(o.sectors), "--players",
                               std::to_string(o.players), "--seed", std::to_string(o.seed), folder},
                              true);
  if (made != 0) {
    std::fprintf(stderr, "kx_soak: kxsetup could not make the game in %s (status %d)\n", folder.c_str(), made);
    return 2;
  }

  Figures f;
  kx::soak::ListingFigures listing;
  kx::soak::SlotFigures slots;
  kx::soak::Totals before, after;
  std::vector<std::string> total_findings, maintenance_findings;
  int day_before = 0, day_after = 0;  // kx50info's day of the last maintenance
  bool parked_visited = false;
  int veterans = 0;
  int unlisted_unarrived = 0;  // of the unlisted ships: named, then no arrival yet
  int gold_compared = 0;       // ships whose saved gold was compared with what their caller saw
  int uncloaked_unmoved = 0;   // ships cloaked at a game's end, not moved since
  try {
    Soak soak(o, folder);
    soak.LoadMap();
    const kx::store::Folder dir = kx::store::Folder::Open(folder);
    kx::store::RecordFile info = kx::store::RecordFile::Open(
        "kx50info", kx::store::ConfigRecord::kLength, kx::store::Access::kReadOnly, dir);
    const auto config = info.Read<kx::store::ConfigRecord>(1);
    kx::store::RecordFile players = kx::store::RecordFile::Open(
        "players.fil", kx::store::PlayerRecord::kLength, kx::store::Access::kReadWrite, dir);
    kx::store::RecordFile galmap = kx::store::RecordFile::Open(
        "galmap.fil", kx::store::SectorRecord::kLength, kx::store::Access::kReadWrite, dir);
    auto read_day = [&] {
      const kx::store::RecordFile again = kx::store::RecordFile::Open(
          "kx50info", kx::store::MaintenanceRecord::kLength, kx::store::Access::kReadOnly, dir);
      return static_cast<int>(again.Read<kx::store::MaintenanceRecord>(2).last_maintenance_day);
    };
    // A sector and a ship kept out of play: the last sector, with a port and a
    // planet whose stocks are below a day's regrowth, and the last slot's
    // ship parked there with a fraction of a gram in its tank.
    const int parked_sector = config.sector_count;
    const int parked_slot = config.max_players;
    kx::store::SectorRecord parked = galmap.Read<kx::store::SectorRecord>(parked_sector);
    for (int k = 1; k <= 4; ++k) {
      parked.port_restock(k) = static_cast<int16_t>(2 * k + 1);
      parked.port_goods(k) = static_cast<int16_t>(k - 1);
      parked.planet_production(k) = static_cast<int16_t>(2 * k);
      parked.planet_goods(k) = 1;
    }
    parked.planet_owner = 0;
    for (int k = 1; k <= 12; ++k) parked.occupants(k) = 0;
    parked.occupants(1) = static_cast<int16_t>(parked_slot);
    galmap.Write(parked_sector, parked);
    kx::store::PlayerRecord ship = kx::store::NewPlayerRecord("Soak Parked", "Parked Ship", {}, 0);
    ship.sector = static_cast<int16_t>(parked_sector);
    ship.fuel = 1000.75f;
    players.Write(parked_slot, ship);
    soak.Park(parked_sector);
    soak.SeatVeterans(players, galmap);
    day_before = read_day();
    before = kx::soak::SumTotals(players.ReadRecords<kx::store::PlayerRecord>(1, config.max_players),
                                 galmap.ReadRecords<kx::store::SectorRecord>(1, config.sector_count));

    soak.Play();
    f = soak.figures();
    veterans = soak.veterans();
    parked_visited = soak.parked_visited();

    const auto player_records = players.ReadRecords<kx::store::PlayerRecord>(1, config.max_players);
    const auto sector_records = galmap.ReadRecords<kx::store::SectorRecord>(1, config.sector_count);
    day_after = read_day();
    after = kx::soak::SumTotals(player_records, sector_records);
    total_findings = kx::soak::CheckTotals(before, after, f.credits);
    const int days = o.midnight ? 1 : 0;
    if (day_after - day_before != days) {
      maintenance_findings.push_back("kx50info: the day of the last maintenance moved by " +
                                     std::to_string(day_after - day_before) + ", not " + std::to_string(days));
    }
    if (f.maintenance_seen != days) {
      maintenance_findings.push_back("the callers saw the maintenance run " + std::to_string(f.maintenance_seen) +
                                     " times, not " + std::to_string(days));
    }
    if (!parked_visited) {
      for (const std::string& line : kx::soak::CheckMaintenanceEffects(
               parked, sector_records[static_cast<std::size_t>(parked_sector - 1)], ship,
               player_records[static_cast<std::size_t>(parked_slot - 1)], days)) {
        maintenance_findings.push_back(line);
      }
    }
    std::vector<int> concealed;  // slots of ships cloaked at a game's end, not moved since
    for (std::size_t i = 0; i < player_records.size(); ++i) {
      std::string name = player_records[i].player_name;
      while (!name.empty() && name.back() == ' ') name.pop_back();
      if (!player_records[i].IsFree() && soak.concealed().count(name) != 0) concealed.push_back(static_cast<int>(i + 1));
    }
    listing = kx::soak::CheckListings(player_records, sector_records, concealed);
    for (const std::string& line : kx::soak::CheckSavedGold(player_records, soak.quit_gold(), gold_compared)) {
      total_findings.push_back(line);
    }
    uncloaked_unmoved = static_cast<int>(concealed.size());
    // Of the unlisted ships, those whose caller went between naming the ship
    // and its first arrival: sign-on must list a new ship as it is named.
    for (int slot : listing.unlisted_slots) {
      std::string name = player_records[static_cast<std::size_t>(slot - 1)].player_name;
      while (!name.empty() && name.back() == ' ') name.pop_back();
      if (soak.unarrived().count(name) != 0) ++unlisted_unarrived;
    }
    slots = kx::soak::CheckSlots(player_records, soak.NamesWithShips());
  } catch (const kx::RunError& e) {
    std::fprintf(stderr, "kx_soak: %s\n", e.what());
    return 2;
  }
  // Gold and goods both ways: after = before + what the callers saw made -
  // unmade, within what hang-ups, unchecked commands and rounding explain.
  const double gold_seen = f.credits_new_gold + f.gold_made - f.gold_unmade;
  const double gold_residue = after.gold - before.gold - gold_seen;
  const double gold_band = f.unsure_gold + 1 + 1e-6 * (std::fabs(before.gold) + std::fabs(after.gold)) +
                           0.5 * static_cast<double>(f.gold_ops) + o.players * f.credits.maintenance_runs;
  if (std::fabs(gold_residue) > gold_band) {
    total_findings.push_back("gold changed by " + std::to_string(after.gold - before.gold) + " gAu, the callers saw " +
                             std::to_string(gold_seen) + " made net; the residue " + std::to_string(gold_residue) +
                             " is beyond the " + std::to_string(gold_band) + " unseen events can explain");
  }
  const double goods_seen = f.credits.goods + f.goods_made - f.goods_unmade;
  const double goods_residue = after.goods - before.goods - goods_seen;
  const double goods_up = f.unsure_goods + after.daily_regrowth * f.credits.maintenance_runs;
  if (goods_residue > goods_up || goods_residue < -f.unsure_goods) {
    total_findings.push_back("goods changed by " + std::to_string(after.goods - before.goods) +
                             " holds, the callers saw " + std::to_string(goods_seen) + " made net; the residue " +
                             std::to_string(goods_residue) + " is outside -" + std::to_string(f.unsure_goods) +
                             " to +" + std::to_string(goods_up));
  }
  long skipped = 0;
  for (const auto& entry : f.ledger_skipped) skipped += entry.second;
  const int check = RunProgram({KXSETUP_PATH, "--check", folder}, false);
  const std::vector<uint8_t> errors = ReadWhole(folder + "/kx50.ERR");

  std::printf("kx_soak: %d nodes x %g s, seed %llu, %d sectors, %d player slots, folder %s\n", o.nodes,
              o.seconds, static_cast<unsigned long long>(o.seed), o.sectors, o.players, folder.c_str());
  std::printf("  calls made               %ld\n", f.calls);
  std::printf("  commands played          %ld (moves %ld, refused %ld, Redo %ld, Info %ld)\n", f.commands,
              f.moves, f.moves_refused, f.redos, f.infos);
  std::printf("  calls ended by quitting  %ld\n", f.quits);
  std::printf("  hang-ups                 %ld line closed, %ld SIGHUP\n", f.hangups_closed,
              f.hangups_signalled);
  std::printf("  ships named              %ld (newcomers %ld); veterans seated before the play %d\n",
              f.ships_named, f.newcomers, veterans);
  std::printf("  out of fuel              %ld\n", f.out_of_fuel);
  std::printf("  \"Sector 1 is full\" seen  %ld", f.sector1_full);
  if (f.first_full_at >= 0) std::printf(" (first after %.1f s)", f.first_full_at);
  std::printf("\n");
  std::printf("  \"Player file is full\"    %ld\n", f.player_file_full);
  std::printf("  live ships               %d\n", listing.live_ships);
  std::printf("  stale listings           %d\n", listing.stale_listings);
  std::printf("  ships listed twice       %d\n", listing.listed_twice);
  std::printf("  unlisted ships           %d (%d of them named, then no arrival: hang-up or sector 1 full)\n",
              listing.unlisted, unlisted_unarrived);
  std::printf("  slot collisions          %ld (strangers again at a call %ld, ships lost at the end %d, "
              "names in two slots %d)\n",
              f.lost_at_return + slots.lost_ships + slots.duplicate_names, f.lost_at_return, slots.lost_ships,
              slots.duplicate_names);
  std::printf("  kx50 failed exits        %ld, stuck calls %ld, calls silent for 10 s %ld\n",
              f.failed_exits, f.stuck_calls, f.silent_calls);
  std::printf("  commands by key         ");
  for (const auto& [key, count] : f.keys) std::printf(" %s %ld", key.c_str(), count);
  std::printf("\n");
  std::printf("  kinds of question        %zu answered%s\n", f.questions.size(), o.verbose ? ":" : "");
  if (o.verbose) {
    for (const auto& [q, count] : f.questions) std::printf("    %6ld  \"%s\"\n", count, q.c_str());
  }
  std::printf("  questions not understood %ld (hung up)\n", f.unanswerable);
  for (const std::string& q : f.unanswered) std::printf("    \"%s\"\n", q.c_str());
  std::printf("  port trades              %ld holds sold, %ld bought; %ld taken from planets\n", f.sold_holds,
              f.bought_holds, f.planet_holds);
  std::printf("  clock                    %s\n",
              o.midnight ? ("midnight " + std::to_string(static_cast<int>(o.midnight_at)) + " s into the play (offset " +
                            std::to_string(clock_offset) + " s)").c_str()
                         : "real");
  std::printf("  maintenance              seen %ld time(s); kx50info day %d -> %d; parked sector %s\n",
              f.maintenance_seen, day_before, day_after,
              parked_visited ? "visited by a caller, not checked" : "checked");
  std::printf("  totals before            gold %.0f, goods %.0f, fuel %.0f, fighters %.0f, mines %.0f\n",
              before.gold, before.goods, before.fuel, before.fighters, before.mines);
  std::printf("  totals after             gold %.0f, goods %.0f, fuel %.0f, fighters %.0f, mines %.0f\n",
              after.gold, after.goods, after.fuel, after.fighters, after.mines);
  std::printf("  gold seen created        %.0f (bound of the growth); goods regrowth a day %.0f, new ships' cargo %.0f\n",
              f.credits.gold, after.daily_regrowth, f.credits.goods);
  std::printf("  gold saved as seen       %d ships compared (last call ended by Redo, Quit)\n", gold_compared);
  std::printf("  fighters, mines created  %.0f, %.0f (bounds of the growth)\n", f.credits.fighters,
              f.credits.mines);
  std::printf("  hidden ships             %d (cloak on, or cloaked since the play began and not moved: %d ships)\n", listing.hidden,
              uncloaked_unmoved);
  std::printf("  ledger                   %ld readings (Redo, Info); %ld commands checked, %ld skipped, %ld failed\n",
              f.ledger_readings, f.ledger_checked, skipped, f.ledger_failed);
  for (const auto& [reason, count] : f.ledger_skipped) std::printf("    skipped %6ld  %s\n", count, reason.c_str());
  std::printf("  gold seen made/unmade    %.0f / %.0f gAu; residue %.0f (unseen band %.0f)\n", f.gold_made + f.credits_new_gold,
              f.gold_unmade, gold_residue, gold_band);
  std::printf("  goods seen made/unmade   %.0f / %.0f holds; residue %.0f (band %.0f down, %.0f up: regrowth)\n",
              f.goods_made + f.credits.goods, f.goods_unmade, goods_residue, f.unsure_goods, goods_up);
  std::printf("  kxsetup --check          %s\n", check == 0 ? "no fault" : "FAULTS (above)");
  std::printf("  kx50.ERR                 %s\n", errors.empty() ? "none" : "PRESENT");
  for (const std::string& line : listing.findings) std::printf("    %s\n", line.c_str());
  for (const std::string& line : slots.findings) std::printf("    %s\n", line.c_str());
  for (const std::string& line : total_findings) std::printf("    %s\n", line.c_str());
  for (const std::string& line : maintenance_findings) std::printf("    %s\n", line.c_str());
  for (const std::string& block : f.ledger_findings) std::printf("    ledger: %s\n", block.c_str());
  if (!errors.empty()) std::printf("%.*s", static_cast<int>(errors.size()), reinterpret_cast<const char*>(errors.data()));

  const bool passed = listing.stale_listings == 0 && listing.listed_twice == 0 && listing.unlisted == 0 &&
                      f.lost_at_return == 0 && slots.lost_ships == 0 && slots.duplicate_names == 0 &&
                      check == 0 && errors.empty() && f.failed_exits == 0 && f.stuck_calls == 0 &&
                      f.silent_calls == 0 && total_findings.empty() && maintenance_findings.empty() &&
                      f.ledger_failed == 0;
  std::printf("kx_soak: %s\n", passed ? "PASSED" : "FAILED");
  if (passed && temporary && !o.keep) std::filesystem::remove_all(folder);
  return passed ? 0 : 1;
}
