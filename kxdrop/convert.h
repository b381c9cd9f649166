// kxdrop's core: reading the DOOR32.SYS and DOOR.SYS drop files that today's
// BBS software writes, and writing the game's own kx.def from them.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace kx::drop {

// The drop-file shapes the converter reads, told apart by their content.
enum class Shape {
  kDoor32,   // DOOR32.SYS: line 1 the comm type (0 local, 1 serial, 2 telnet, ...)
  kDoorSys,  // DOOR.SYS: line 1 the port ("COM0:" local, "COM1:", with or without the colon)
};

const char* ShapeName(Shape shape);

struct Options {
  bool real_name = false;  // the real name instead of the alias
};

// What kx.def says of the caller.
struct Caller {
  Shape shape = Shape::kDoor32;
  std::string name;         // as the BBS wrote it, blanks at both ends cut
  bool local = false;       // the caller sits at the BBS machine
  std::string speed;        // "Local", or the line speed in bits per second
  int64_t seconds_left = 0; // what the game may use: the BBS's time less the margin, 0 or more
};

// Seconds kept back from the BBS's time left, so that the caller is back at
// the BBS before its own limit strikes (the game keeps back as much when it
// reads the other drop files itself).
inline constexpr int64_t kMarginSeconds = 120;
// A time left above this many "minutes" (one day) is taken as seconds: some
// BBS software writes seconds on the minutes line.
inline constexpr int64_t kMostMinutes = 24 * 60;
// The speed written for a remote caller whose drop file gives none.
inline constexpr const char* kDefaultSpeed = "9600";

// Reads the text of a drop file. An unusable one (empty, neither shape, no
// name, no time) is a RunError whose text is one line for the sysop.
Caller ReadDropText(std::string_view text, const Options& options);

// The three lines of kx.def: name, speed or "Local", seconds left.
std::string KxDefText(const Caller& caller);

// The text of the drop file at path, or, when none is there, of the file of
// the same name in small letters or in capitals in the same folder. A
// missing, unreadable or oversized file is a RunError naming it.
std::string ReadDropFile(const std::string& path);

// Writes kx.def into folder dir under a temporary name and renames it into
// place, so a game starting at that moment reads the old file or the new one,
// never half of one. A failure leaves no temporary file and is a RunError.
void WriteKxDef(const std::string& dir, const Caller& caller);

}  // namespace kx::drop
