// The start of a call: configuration, drop file and line, the galaxy files and
// the connection table, the daily maintenance; then the command prompt.
#include "game/call.h"

#include <cmath>
#include <optional>
#include <string>

#include "game/daily_trigger.h"
#include "game/step_loop.h"
#include "store/game_files.h"
#include "store/shared_blocks.h"

namespace kx::game {

namespace {

// What the call holds open, and what start-up keeps for its later steps.
struct CallFiles {
  std::string command_line;                 // kx50's command line
  const KxlibBinding* kxlib = nullptr;
  std::optional<store::RecordFile> info;    // kx50info (closed after a maintenance run)
  std::optional<store::RecordFile> galmap;  // galmap.fil, shared read/write
  std::optional<store::RecordFile> players; // players.fil, shared read/write
};
CallFiles call;

// Closes every record file of the call.
void CloseFiles() {
  GRIDS.players_fd = -1;
  GRIDS.galmap_fd = -1;
  call.players.reset();
  call.galmap.reset();
  call.info.reset();
}

// The game's command prompt. Commands are added with their units; a key
// without a command asks again.
Step MainPrompt() {
  door::SetColour(door::Colour::kGreen);
  out_text = "Option (H=help)? ";
  door::AskLine();
  return {MainPrompt};
}

// Opens the galaxy files, loads the connection table and, on the first call of
// a new day, runs the daily maintenance.
Step OpenGalaxy() {
  const store::Folder& folder = door::GameFolder();
  call.galmap = store::RecordFile::Open(store::kSectorFile, store::SectorRecord::kLength,
                                        store::Access::kReadWrite, folder);
  call.players = store::RecordFile::Open(store::kPlayerFile, store::PlayerRecord::kLength,
                                         store::Access::kReadWrite, folder);
  store::CheckRecordCount(*call.galmap, sector_count);
  store::CheckRecordCount(*call.players, max_players);
  GRIDS.galmap_fd = call.galmap->fd();
  GRIDS.players_fd = call.players->fd();
  {
    const store::RecordFile galcon = store::RecordFile::Open(
        store::kConnectionFile, store::ConnectionRecord::kLength, store::Access::kReadOnly, folder);
    out_text = "Loading info.. stand by...";
    door::SendLine();
    const std::vector<store::ConnectionRecord> table = store::LoadConnectionTable(galcon, sector_count);
    for (int s = 1; s <= sector_count; ++s) {
      connections(s) = table[static_cast<std::size_t>(s - 1)].connections;
    }
  }
  const double now = door::CallClock().SecondsAfterMidnight();
  RunDailyTrigger(*call.info, door::CallClock().Today(), now, *call.kxlib, [](std::string_view text) {
    out_text = text;
    door::SendLine();
  });
  if (!STRINGS.console_line.empty()) {
    door::Console& console = door::LocalConsole();
    console.Print(STRINGS.console_line);
    console.NewLine();
    STRINGS.console_line.clear();
  }
  return {MainPrompt};
}

// Start-up: configuration, drop file and line, the cleared screens.
Step StartUp() {
  GAME.rnd.SeedFromTimeOfDay(door::CallClock().SecondsAfterMidnight());
  STRINGS.minutes_shown = 22222;
  type_ahead.clear();
  msg_row = 17;
  call.info = store::RecordFile::Open(store::kInfoFile, store::ConfigRecord::kLength,
                                      store::Access::kReadWrite, door::GameFolder());
  const store::ConfigRecord config = store::ReadConfigRecord(*call.info);
  DOORSTUF.bbs_name = config.bbs_name;
  DOORSTUF.sysop_name = config.sysop_name;
  max_players = config.max_players;
  sector_count = config.sector_count;
  STRINGS.bbs_type = config.bbs_type;
  door::ReadDropFile(call.command_line);
  door::StatusLine();
  return {OpenGalaxy};
}

}  // namespace

int RunCall(const door::Seams& seams, const KxlibBinding& kxlib, std::string_view command_line) {
  ResetSharedBlocks();
  door::Attach(seams);
  door::BuildColours();
  door::SetColour(door::Colour::kYellow);
  call = CallFiles{};
  call.command_line = std::string(command_line);
  call.kxlib = &kxlib;
  const int status = RunSteps({StartUp});
  CloseFiles();
  door::Detach();
  return status;
}

}  // namespace kx::game
