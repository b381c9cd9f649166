// Run-time errors of the game: every failure of a file, the caller's line or a
// conversion is raised as a RunError carrying the error code and the place it
// arose. The error trap at the top of the step loop is the only handler.
#pragma once

#include <cstdint>
#include <source_location>
#include <stdexcept>
#include <string>

namespace kx {

// Error codes. The first four have texts of their own in the error trap; the
// rest are this program's own numbering for other failures.
enum ErrorCode : int16_t {
  kIllegalFunctionCall = 5,   // a value a text or number operation cannot work with
  kOverflow = 6,              // a number does not fit where it must go
  kSubscriptOutOfRange = 9,   // a table index outside its bounds
  kDeviceIo = 57,             // the caller's line failed (retried by the trap)
  kFileNotFound = 53,         // "File not found"
  kBadFileName = 64,          // "Bad file name specified"
  kPermissionDenied = 70,     // "Permission denied"
  kDiskFull = 61,             // a record could not be written whole
  kPastEndOfFile = 62,        // a record lies partly beyond the end of its file
  kBadRecordNumber = 63,      // a record number below 1 or beyond the end of the file
  kFileAccess = 75,           // any other failure to open, read or write a file
  kBadFileLength = 59,        // a file opened with the wrong record length
  kBadGameData = 80,          // a record holds values the game cannot work with
};

// The text the error trap shows first for a code, or "" when it has none.
const char* ErrorFirstLine(int code);

// A failure raised anywhere below the step loop.
class RunError : public std::runtime_error {
 public:
  // detail: one plain line for the sysop ("galmap.fil: record 40 is beyond
  // the end of the file (39 records)"); location defaults to the raising line.
  RunError(int16_t code, const std::string& detail,
           std::source_location where = std::source_location::current());

  int16_t code() const { return code_; }
  // Where in the program the error arose: the source line that raised it.
  int32_t location() const { return location_; }
  // The source file that raised it, for the sysop's log.
  const char* file() const { return file_; }

 private:
  int16_t code_;
  int32_t location_;
  const char* file_;
};

}  // namespace kx
