#include "game/sign_on.h"

#include <algorithm>
#include <cmath>
#include <span>
#include <string>
#include <vector>

#include "door/door.h"
#include "game/arrival.h"
#include "game/game_state.h"
#include "game/record_files.h"
#include "game/status_screen.h"
#include "store/numbers.h"
#include "store/save_path.h"
#include "store/shared_blocks.h"

namespace kx::game {
namespace {

constexpr int kNameLength = 24;        // player and ship names, blank padded
constexpr int kDestroyedToday = 20000; // a marker above this bars play until the next maintenance

// The caller's name as the player file holds it.
std::string Name24() { return store::FixedText(caller_name, kNameLength); }

void Message(std::string_view text) {
  out_text = text;
  door::ShowMessage();
}

// line, then the call ends without a game.
[[noreturn]] void SendBack(std::string_view line) {
  out_text = line;
  door::SendLine();
  CloseGalaxyFiles();
  door::ExitGame();
}

// A new player in slot player_slot: the record is prepared (while the slot is
// still free) and a ship named.
void AddPlayer() {
  store::UpdateRecord(PlayerFile(), player_slot, [](std::span<uint8_t> bytes) {
    store::PlayerRecord r = store::Decode<store::PlayerRecord>(std::span<const uint8_t>(bytes));
    if (!r.IsFree()) return false;  // taken meanwhile: NameShip looks for another
    r.unused_113 = 20;
    r.previous_sector = 1;
    r.kills = 0;
    const auto encoded = store::Encode(r);
    std::copy(encoded.begin(), encoded.end(), bytes.begin());
    return true;
  });
  NameShip();
}

// The caller's record as the file holds it, with the ship put back into
// sector 1 and listed there in one locked step; a full sector 1 ends the call.
void RestartInSectorOne() {
  const Claim claim = ClaimSlotAndPlace(Name24(), 1, [](const store::PlayerRecord& on_file) {
    store::PlayerRecord r = on_file;
    r.sector = 1;
    r.previous_sector = 1;
    return r;
  });
  if (claim == Claim::kSectorFull) EndWithSectorOneFull();
}

// The last step of the sign-on: the status screen, then the sector.
Step ShowStatusScreen() {
  door::PressReturn();
  // A ship recorded outside the galaxy starts again in sector 1.
  store::PlayerRecord r = RecordCopy();
  const int where = std::abs(static_cast<int>(r.sector));
  if (where < 1 || where > sector_count) {
    RestartInSectorOne();
    ship_rebuilt = 1;
  } else {
    if (r.previous_sector < 1 || r.previous_sector > sector_count) {
      // A retreat must lead into the galaxy: back into the ship's own sector.
      r.previous_sector = static_cast<int16_t>(where);
      WriteOwnRecord(r);
    }
    ListInOwnSectorOnly();
  }
  RedrawScreen();
  return {SignOnArrival};
}

}  // namespace

int FindPlayerSlot(const std::string& name24) {
  constexpr int kLength = store::PlayerRecord::kLength;
  constexpr int kChunk = 1024;  // records read at once
  int free_slot = 0;
  std::vector<uint8_t> bytes(static_cast<std::size_t>(kChunk) * kLength);
  for (int first = 1; first <= max_players; first += kChunk) {
    const int count = std::min(kChunk, max_players - first + 1);
    PlayerFile().ReadRange(first, count,
                           std::span<uint8_t>(bytes.data(), static_cast<std::size_t>(count) * kLength));
    for (int i = 0; i < count; ++i) {
      const uint8_t* record = bytes.data() + static_cast<std::size_t>(i) * kLength;
      if (std::equal(name24.begin(), name24.end(), record)) return first + i;
      if (record[0] == '*' && free_slot == 0) free_slot = first + i;
    }
  }
  return -free_slot;
}

void NameShip() {
  const std::string name24 = Name24();
  std::string candidate;
  for (;;) {
    out_text = "Enter a name for your ship (24 chars max): ";
    door::AskLine();
    candidate = store::FixedText(answer, kNameLength);
    Message("Press 'y' if you wish you ship to be named " + candidate);
    out_text = "y/n? ";
    door::AskLine();
    if (!IsYes(answer)) continue;
    if (candidate[0] == ' ') {
      Message("Use a real name....");
      continue;
    }
    break;
  }
  // The new ship is written and listed in sector 1 in one locked step, in the
  // slot noted at sign-on unless another caller has taken it meanwhile.
  for (;;) {
    const Claim claim = ClaimSlotAndPlace(name24, 1, [&](const store::PlayerRecord& on_file) {
      const int16_t kept_kills = on_file.IsFree() ? 0 : on_file.kills;
      return store::NewPlayerRecord(name24, candidate, on_file.reserved_49, kept_kills);
    });
    if (claim == Claim::kDone) break;
    if (claim == Claim::kSectorFull) EndWithSectorOneFull();
    const int found = FindPlayerSlot(name24);
    if (found == 0) EndWithFullPlayerFile();
    player_slot = static_cast<int16_t>(std::abs(found));
  }
  ship_rebuilt = 1;  // listed in sector 1 already
}

void EndWithSectorOneFull() {
  Message("Sector 1 is full. Please inform Sysop.");
  CloseGalaxyFiles();
  door::ExitGame();
}

void EndWithFullPlayerFile() { SendBack("Player file is full. Please inform Sysop."); }

bool TellDestroyed(float marker) {
  // k: who or what destroyed the ship.
  const double k = RoundHalfEven(std::fabs(static_cast<double>(marker)));
  if (k > kDestroyedToday) {
    Message("Your ship was destroyed today.. You may not play until tomorrow..");
    door::PressReturn();
    return true;
  }
  if (k > max_players || k < 1) {
    Message("Your ship was destroyed by an unknown force....");
    door::PressReturn();
    return false;
  }
  const std::string destroyer = ReadPlayerRecord(static_cast<int>(k)).player_name;
  ReadOwnRecord();
  if (destroyer[0] == '*') {
    Message("Your ship was destroyed by an unknown force....");
  } else {
    Message("Your ship was destroyed by " + destroyer);
    door::PressReturn();
  }
  return false;
}

void EndCallOfShipDestroyedElsewhere() {
  TellDestroyed(RecordCopy().fighters);
  door::ExitGame();
}

Step SignOn() {
  const std::string name24 = Name24();
  // A first byte "*" marks a free slot of the player file, so such a name can
  // never be stored: the caller is sent back to the BBS.
  if (name24[0] == '*') SendBack("A name beginning with \"*\" cannot play here. Please inform Sysop.");
  const int found = FindPlayerSlot(name24);
  if (found == 0) EndWithFullPlayerFile();
  if (found < 0) {
    out_text = "I don't see you in my records... Adding your name to the list..";
    door::SendLine();
    player_slot = static_cast<int16_t>(-found);
    AddPlayer();
  } else {
    player_slot = static_cast<int16_t>(found);
  }
  ReadOwnRecord();
  Message(name24 + " found!");

  const float marker = RecordCopy().fighters;
  if (marker < 0) {
    if (TellDestroyed(marker)) door::ExitGame();
    NameShip();
  }
  return {ShowStatusScreen};
}

}  // namespace kx::game
