// A game in progress, without the start-up: the door attached to a fake
// remote line, the test galaxy's files open, and the caller signed on in slot
// 1 ("Test Caller", a new ship "Test Ship" listed in sector 1) with the player
// and sector state loaded. A test changes the state or the files, then plays
// steps from any step with a script of keys.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "door/door.h"
#include "game/game_state.h"
#include "game/record_files.h"
#include "game/step_loop.h"
#include "store/shared_blocks.h"
#include "tests/call_harness.h"
#include "tests/game_folder.h"

namespace kx::testing {

inline std::string TrimRight(std::string s) {
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

// How often part occurs in text.
inline int Count(const std::string& text, const std::string& part) {
  int n = 0;
  for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

// The message lines sent to the caller in bytes (each message ends with CR LF
// and a CR), without their control sequences; a last piece without a line
// end (a prompt) counts as a line.
inline std::vector<std::string> SentLines(const std::string& bytes) {
  std::string plain;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if (bytes[i] == '\x1b' && i + 1 < bytes.size() && bytes[i + 1] == '[') {
      i += 2;
      while (i < bytes.size() && !(bytes[i] >= 0x40 && bytes[i] <= 0x7e)) ++i;
      continue;
    }
    plain += bytes[i];
  }
  std::vector<std::string> lines;
  std::size_t from = 0;
  for (auto end = plain.find("\r\n\r"); end != std::string::npos; end = plain.find("\r\n\r", from)) {
    lines.push_back(plain.substr(from, end - from));
    from = end + 3;
  }
  if (from < plain.size()) lines.push_back(plain.substr(from));
  return lines;
}

// The lines written into the message window (messages, and prompts with the
// echo of their answers), in the order sent, without their control
// sequences. Each starts where the window's next row is cleared and the
// cursor put at column 1 of its row; other output (PutAt) is left out.
inline std::vector<std::string> WindowLines(const std::string& bytes) {
  const std::string start = "\x1b[K\x1b[";
  std::vector<std::string> lines;
  for (auto at = bytes.find(start); at != std::string::npos; at = bytes.find(start, at + 1)) {
    std::size_t i = bytes.find('H', at + start.size());
    if (i == std::string::npos) break;
    std::string line;
    // The text up to its line end; colour sequences (the echo's) are skipped.
    for (++i; i < bytes.size() && bytes[i] != '\r' && bytes[i] != '\n'; ++i) {
      if (bytes[i] == '\x1b' && i + 1 < bytes.size() && bytes[i + 1] == '[') {
        i += 2;
        while (i < bytes.size() && !(bytes[i] >= 0x40 && bytes[i] <= 0x7e)) ++i;
        continue;
      }
      line += bytes[i];
    }
    lines.push_back(line);
  }
  return lines;
}

class GameTest : public ::testing::Test {
 protected:
  static constexpr int kSlot = 1;

  void SetUp() override {
    std::ofstream(game.File("kx.def")) << "Test Caller\n" << speed_ << "\n" << 3600 << "\n";
    ResetSharedBlocks();
    door::Attach(w.seams());
    door::BuildColours();
    door::SetColour(door::Colour::kYellow);
    STRINGS.bbs_type = "KXDEF";
    door::ReadDropFile("COM1");
    last_key_time = call_start;
    GAME.rnd.Seed(1);
    max_players = GameFolder::kPlayers;
    sector_count = GameFolder::kSectors;
    for (int s = 1; s <= sector_count; ++s) connections(s) = GameFolder::Connections(s).connections;
    game.AddPlayer(kSlot, "Test Caller", "Test Ship");
    game::OpenGalaxyFiles(game.folder());
    player_slot = kSlot;
    Reload();
  }
  void TearDown() override {
    game::CloseAllFiles();
    door::Detach();
  }

  // Reads the caller's record and its sector from the files into the state.
  void Reload() {
    game::ReadOwnRecord();
    game::UnpackPlayer();
    game::LoadSector();
  }
  // Writes the player state and the sector state to the files.
  void Save() {
    game::SavePlayer();
    game::SaveSector();
  }
  // Plays steps from first until the script's HangUp (or another end of the
  // call); returns the program's exit status.
  int Play(game::Step first) {
    w.HangUp();
    return game::RunSteps(first);
  }

  // Plays from first to the hang-up with the generator seeded with seed; the
  // window lines of the play.
  std::vector<std::string> PlayLines(game::Step first, uint64_t seed) {
    GAME.rnd.Seed(seed);
    const std::size_t from = w.caller.bytes.size();
    Play(first);
    return WindowLines(w.caller.bytes.substr(from));
  }
  // Rewrites player record slot, or sector record s, through edit.
  void EditPlayer(int slot, const std::function<void(store::PlayerRecord&)>& edit) {
    store::PlayerRecord p = game.ReadPlayer(slot);
    edit(p);
    game.WritePlayer(slot, p);
  }
  void EditSector(int s, const std::function<void(store::SectorRecord&)>& edit) {
    store::SectorRecord r = game.ReadSector(s);
    edit(r);
    game.WriteSector(s, r);
  }
  // Stations count fighters of owner in sector s on file.
  void StationGroup(int s, int owner, float count, const std::string& password, int16_t pattern) {
    EditSector(s, [&](store::SectorRecord& r) {
      r.fighter_owner = static_cast<int16_t>(owner);
      r.fighter_count = count;
      r.fighter_password = store::FixedText(password, 12);
      r.attack_pattern = pattern;
    });
  }

  // Every row of the caller's screen that equals text.
  int CallerRowOf(const std::string& text) const {
    for (int r = 1; r <= 25; ++r) if (w.caller.Row(r) == text) return r;
    return 0;
  }

  std::string speed_ = "9600";
  GameFolder game;
  CallWorld w{&game.folder()};
};

}  // namespace kx::testing
