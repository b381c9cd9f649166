// The drop files a BBS leaves for the door before it starts kx50: who the
// caller is, how fast the line runs and how long the caller may stay.
//
// Five formats, chosen by the BBS type kxconv writes into ConfigRecord:
//   "PCB12"  pcboard.sys, PCBoard 12: one 128-byte record
//   "PCB14"  pcboard.sys, PCBoard 14: one 128-byte record
//   "GT   "  gtuser.bbs, GT Powercomm: the first text line, blank-separated words
//   "DORIN"  dorinfo1.def: twelve text lines
//   "KXDEF"  kx.def, the game's own: three text lines
// Any other type reads pcboard.sys as "PCB12".
//
// Text files may end their lines in CR LF or in LF alone, and the last line may
// lack its line end; all read the same. Only the first kMaxDropFileBytes of a
// file are read, and every text taken from a drop file is cut to
// kMaxDropTextLength, so no drop file, however large or malformed, can make the
// door hang or hold unbounded memory.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "store/record_file.h"

namespace kx::door {

inline constexpr const char* kPcboardFile = "pcboard.sys";   // PCB12, PCB14
inline constexpr const char* kGtFile = "gtuser.bbs";         // GT
inline constexpr const char* kDorinfoFile = "dorinfo1.def";  // DORIN
inline constexpr const char* kKxdefFile = "kx.def";          // KXDEF

inline constexpr std::size_t kPcboardRecordLength = 128;      // bytes of record 1
inline constexpr std::size_t kMaxDropFileBytes = 64 * 1024;   // bytes read of a text drop file
inline constexpr std::size_t kMaxDropTextLength = 255;        // characters kept of a name or speed

// What a drop file says about the caller.
struct DropFile {
  std::string caller_name;
  std::string speed_text;   // as read, after the reader's own cuts
  float time_allowed = 0;   // seconds the caller may stay, counted from the call's start
  bool local = false;       // the reader's own finding; DetectLocal has the last word

  bool operator==(const DropFile&) const = default;
};

// Reads the drop file of bbs_type from folder, under its name in lower case
// or, when there is none, in upper case ("dorinfo1.def", "DORINFO1.DEF"). command_line: kx50's command
// line (the GT reader looks for "REM" in it); now: the time of day in seconds
// after midnight (the PCB12 reader counts the time used since the logon).
// A missing file is RunError kFileNotFound; a file too short for its reader is
// kPastEndOfFile; a GT line of fewer than nine words is kIllegalFunctionCall.
DropFile ReadDropFileOf(std::string_view bbs_type, const store::Folder& folder,
                        std::string_view command_line, double now);

// The readers on the file's bytes (the whole file, or its first
// kMaxDropFileBytes).
DropFile ParsePcb12(std::span<const uint8_t> bytes, double now);
DropFile ParsePcb14(std::span<const uint8_t> bytes);
DropFile ParseGt(std::string_view text, std::string_view command_line);
DropFile ParseDorinfo(std::string_view text);
DropFile ParseKxdef(std::string_view text);

// Seconds from the time of day earlier to the time of day now. Past midnight
// the later time is the smaller one; a now less than half a day below earlier
// is no midnight but a time kept as a single (rounded up) or a clock set back
// a little, and no time has passed.
double TimeOfDaySince(double earlier, double now);

// How the caller's line is to be set up: "Local" for a caller at the BBS
// machine's console, otherwise the speed to open the serial port at.
struct LineSetting {
  std::string baud_text;
  bool local_mode = false;

  bool operator==(const LineSetting&) const = default;
};

// A speed text starting "LOCA", "loca" or "Loca" is local. Any other is remote,
// where the four-character cuts "1440", "1920" and "3840" stand for 14400,
// 19200 and 38400, and any speed above 9600 is opened at 9600.
LineSetting DetectLocal(std::string_view speed_text);

}  // namespace kx::door
