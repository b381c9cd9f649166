// Checking an existing game folder: every file is opened read only and
// nothing is ever written. Each finding is one plain line.
//
// Faults (the game cannot run correctly on the folder): a missing file; a
// file that is not a whole number of records or holds fewer records than the
// configuration needs; kx50info without both its records; a configuration
// whose counts are zero or negative, or with more than 19999 player slots; a
// last maintenance day after today (the daily maintenance would wait for
// it); a connection entry that is no sector; a sector's ship list naming no
// player (outside the player slots, or a free slot) or one ship twice; a
// live player whose record names no sector; sector 1 without a free place; a
// port class outside 0..5.
//
// Warnings (the game runs, but something is off): records beyond those the
// configuration needs; an unknown BBS type (read as PCB12); sectors that
// cannot be reached from sector 1 or cannot reach it; a planet or port whose
// amount plus ten days' growth passes 32767; a live player listed in another
// sector than its record names; a live player that no sector lists (a
// cloaked ship, or one its Clear hull hides, is left off the lists on
// purpose); a lottery winning number outside 0..999. Warnings alone leave the
// exit status of kxsetup --check at 0.
//
// Names in findings are shown with ShownName: control bytes escaped, PC
// character set bytes as their characters.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace kx::setup {

struct Finding {
  bool fault = false;  // false: a warning
  std::string text;    // one line, naming the file and the record concerned
};

struct CheckReport {
  std::vector<Finding> findings;

  int Faults() const;
  int Warnings() const;
};

// Checks the game folder dir against today's day number. Never throws for
// anything found on disk: an unreadable or cut-short file is a finding like
// any other.
CheckReport CheckGameFolder(const std::string& dir, int16_t today);
// The same, against the day number of today's local date.
CheckReport CheckGameFolder(const std::string& dir);

// "fault: " or "warning: " and the finding's text.
std::string FindingLine(const Finding& finding);

}  // namespace kx::setup
