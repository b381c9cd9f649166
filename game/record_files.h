// The record files a call keeps open: kx50info from start-up (closed after a
// maintenance run), galmap.fil and players.fil from the galaxy's opening to
// the end of the call.
#pragma once

#include "store/record_file.h"

namespace kx::game {

// kx50info; opened by start-up.
void OpenInfoFile(const store::Folder& folder);
store::RecordFile& InfoFile();

// Opens galmap.fil and players.fil (shared, read/write), checks that they hold
// sector_count and max_players records and hands their descriptors to GRIDS.
void OpenGalaxyFiles(const store::Folder& folder);
store::RecordFile& SectorFile();  // galmap.fil
store::RecordFile& PlayerFile();  // players.fil

// Closes the sector and player files (EndGame, a full player file).
void CloseGalaxyFiles();
// Closes every file of the call.
void CloseAllFiles();

}  // namespace kx::game
