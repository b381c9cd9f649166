// The game's record files by name, and the checks made when they are opened.
#pragma once

#include <cstdint>
#include <vector>

#include "store/record_file.h"
#include "store/records.h"

namespace kx::store {

inline constexpr const char* kInfoFile = "kx50info";       // ConfigRecord, MaintenanceRecord
inline constexpr const char* kSectorFile = "galmap.fil";   // SectorRecord per sector
inline constexpr const char* kPlayerFile = "players.fil";  // PlayerRecord per slot
inline constexpr const char* kConnectionFile = "galcon.fil";  // ConnectionRecord per sector
inline constexpr const char* kLotteryFile = "lottery.fil";    // LotteryRecord 1

// The largest player count the destroyed marker can tell apart: a ship lost
// other than to a player is marked -(max_players + 20001), and after the next
// maintenance -(max_players + 1), which must stay at or below 20000.
inline constexpr int kMostPlayers = 19999;

// Reads record 1 of kx50info. Counts of zero or less are an error naming the
// file, so nothing is ever sized or read from them.
ConfigRecord ReadConfigRecord(const RecordFile& info);

// An error naming the file unless it holds at least needed whole records.
void CheckRecordCount(const RecordFile& file, int32_t needed);

// Records 1..sector_count of galcon.fil, read in one call; records beyond
// sector_count are never read.
std::vector<ConnectionRecord> LoadConnectionTable(const RecordFile& galcon, int sector_count);

}  // namespace kx::store
