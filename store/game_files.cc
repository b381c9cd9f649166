/*
 * Guards the opening of the game's record files: it turns down a configuration or file size that
 * later reads could not rely on, and loads the connection table. Errors name the file concerned.
 */
#include "store/game_files.h"

#include <string>

namespace kx::store {

ConfigRecord ReadConfigRecord(const RecordFile& info) {
  const ConfigRecord config = info.Read<ConfigRecord>(1);
  if (config.max_players < 1 || config.sector_count < 1) {
    throw RunError(kBadGameData, info.name() + ": the configuration gives " +
                                     std::to_string(config.max_players) + " players and " +
                                     std::to_string(config.sector_count) +
                                     " sectors; both must be at least 1");
  }
  return config;
}

void CheckRecordCount(const RecordFile& file, int32_t needed) {
  const int64_t size = file.ByteSize();
  // Multiplied in 64 bits so that a large count cannot overflow. Only a file that is too short is
  // an error; extra bytes are accepted.
  const int64_t want = static_cast<int64_t>(needed) * file.record_length();
  if (size < want) {
    throw RunError(kBadGameData, file.name() + ": holds " + std::to_string(size) + " bytes, but " +
                                     std::to_string(needed) + " records of " +
                                     std::to_string(file.record_length()) + " bytes need " +
                                     std::to_string(want));
  }
}

std::vector<ConnectionRecord> LoadConnectionTable(const RecordFile& galcon, int sector_count) {
  return galcon.ReadRecords<ConnectionRecord>(1, sector_count);
}

}  // namespace kx::store
