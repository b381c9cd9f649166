/*
 * Keeps one shared handle for each of three record files; callers reach them through accessors
 * that throw a run-time error unless the file is open, so opening must come first.
 */
#include "game/record_files.h"

#include <optional>

#include "store/game_files.h"
#include "store/run_error.h"
#include "store/shared_blocks.h"

namespace kx::game {
namespace {

std::optional<store::RecordFile> info;     // kx50info
std::optional<store::RecordFile> galmap;   // galmap.fil
std::optional<store::RecordFile> players;  // players.fil

// The file, or the run-time error of a file that is not open.
store::RecordFile& Opened(std::optional<store::RecordFile>& file, const char* name) {
  if (!file || !file->is_open()) throw RunError(kFileAccess, std::string(name) + ": file is not open");
  // The reference points into the optional itself and dangles once a close function resets it.
  return *file;
}

}  // namespace

void OpenInfoFile(const store::Folder& folder) {
  info = store::RecordFile::Open(store::kInfoFile, store::ConfigRecord::kLength,
                                 store::Access::kReadWrite, folder);
}

store::RecordFile& InfoFile() { return Opened(info, store::kInfoFile); }

void OpenGalaxyFiles(const store::Folder& folder) {
  galmap = store::RecordFile::Open(store::kSectorFile, store::SectorRecord::kLength,
                                   store::Access::kReadWrite, folder);
  players = store::RecordFile::Open(store::kPlayerFile, store::PlayerRecord::kLength,
                                    store::Access::kReadWrite, folder);
  // Both counts must already be set for the chosen galaxy.
  store::CheckRecordCount(*galmap, sector_count);
  store::CheckRecordCount(*players, max_players);
  // Handed over only after both checks, so one that throws leaves GRIDS unchanged.
  GRIDS.galmap_fd = galmap->fd();
  GRIDS.players_fd = players->fd();
}

store::RecordFile& SectorFile() { return Opened(galmap, store::kSectorFile); }
store::RecordFile& PlayerFile() { return Opened(players, store::kPlayerFile); }

void CloseGalaxyFiles() {
  // Cleared before the files close, since the system may reuse a closed descriptor's number for
  // another file.
  GRIDS.players_fd = -1;
  GRIDS.galmap_fd = -1;
  players.reset();
  galmap.reset();
}

void CloseAllFiles() {
  // Resetting an empty optional does nothing, so this also works after CloseGalaxyFiles.
  CloseGalaxyFiles();
  info.reset();
}

}  // namespace kx::game
