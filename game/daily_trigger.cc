#include "game/daily_trigger.h"

#include <sys/file.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "store/numbers.h"
#include "store/records.h"
#include "store/run_error.h"
#include "store/shared_blocks.h"

namespace kx::game {
namespace {

constexpr int kMaintenanceRecord = 2;  // record of kx50info holding the last maintenance day
constexpr int kMostDays = 10;          // days the maintenance scales by, at most

// An exclusive lock of the whole file for as long as it lives.
class FileLock {
 public:
  explicit FileLock(const store::RecordFile& file) : fd_(file.fd()) {
    int done;
    do {
      done = ::flock(fd_, LOCK_EX);
    } while (done != 0 && errno == EINTR);
    if (done != 0) {
      const int err = errno;
      throw RunError(store::ErrorCodeOf(err), file.name() + ": cannot be locked: " + std::strerror(err));
    }
  }
  FileLock(const FileLock&) = delete;
  FileLock& operator=(const FileLock&) = delete;
  ~FileLock() { ::flock(fd_, LOCK_UN); }

 private:
  int fd_;
};

// Hands the line kxlib left for the sysop's screen to console_line, once.
void ShowLibraryLine(const std::function<void(std::string_view)>& console_line) {
  if (STRINGS.console_line.empty()) return;
  const std::string line = STRINGS.console_line.str();
  STRINGS.console_line.clear();
  console_line(line);
}

}  // namespace

bool RunDailyTrigger(store::RecordFile& info, const door::Date& date, double time_of_day,
                     const KxlibBinding& kxlib, const std::function<void(std::string_view)>& send_line,
                     const std::function<void(std::string_view)>& console_line) {
  // Today's day number.
  DORPCH.today = DayNumber(date.month, date.day, date.year);
  const int today = DORPCH.today;
  {
    const FileLock lock(info);
    // The day stored by the last run, read under the lock: another node may have just run it.
    store::MaintenanceRecord record = info.Read<store::MaintenanceRecord>(kMaintenanceRecord);
    const int last = record.last_maintenance_day;
    if (last == today) return false;
    // Days since the last run; a clock set back waits until the date passes the stored day.
    const int days = today - last;
    if (days < 1) return false;
    send_line("Running Maintenance... Please Stand By (this may take a while)..");
    DORPCH.days_passed = static_cast<int16_t>(days > kMostDays ? kMostDays : days);
    DORPCH.time_of_day = time_of_day;
    STRINGS.console_line.clear();
    try {
      kxlib.RunMaintenance();
    } catch (const RunError&) {
      ShowLibraryLine(console_line);  // the sysop sees how far it came
      throw;
    }
    ShowLibraryLine(console_line);
    // Only a complete run is recorded, and before anything more is sent.
    record.last_maintenance_day = static_cast<int16_t>(today);
    info.Write(kMaintenanceRecord, record);
    send_line("Maintenance complete....");
  }
  info.Close();
  return true;
}

}  // namespace kx::game
