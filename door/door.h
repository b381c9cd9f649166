// The door terminal layer: everything the caller and the sysop see and type.
// Game code sets out_text (and, where wanted, a colour, cur_row/cur_col or
// tab_column first), calls one output operation and reads answer; the state
// lives in the shared blocks (store/shared_blocks.h).
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "door/seams.h"
#include "store/record_file.h"
#include "store/run_error.h"
#include "store/shared_blocks.h"

namespace kx::door {

// The seven colours of the game.
enum class Colour { kBlue, kGreen, kCyan, kRed, kMagenta, kYellow, kWhite };

// Opens the caller's line named com_port ("COM1:" or "COM2:") at baud bits
// per second.
using LineOpener = std::function<std::unique_ptr<Line>(std::string_view com_port, int baud)>;

// What the door drives for one call. The door does not own any of it; the
// caller's line, once opened by open_line, is owned by the door until Detach.
struct Seams {
  Console* console = nullptr;
  Clock* clock = nullptr;
  Waiter* waiter = nullptr;
  LineOpener open_line;
  const store::Folder* folder = nullptr;  // the game folder: drop files and kx50.ERR
  // The caller's line is the program's standard input and output, so nobody
  // sees the local console: a local call is played on that line too.
  bool local_call_on_line = false;
  // True once the BBS has said the caller is gone (SIGHUP, SIGTERM), in local
  // and remote calls alike; empty: no such word comes.
  std::function<bool()> hangup_signalled;
  // Where the error trap's lines also go while no line is open and nobody sees
  // the local console (one line each, no line end); empty: nowhere else.
  std::function<void(std::string_view)> report;
  // Where the error trap also leaves its code, line and detail as one line
  // for the sysop, who may read it once the sysop's screen is gone; empty:
  // nowhere.
  std::function<void(std::string_view)> sysop_note;
};

// Thrown by ExitGame and by a carrier loss once the call is over; the step loop
// catches it and the program ends with status.
struct CallEnded {
  int status = 0;  // 0 a normal end, 1 after a run-time error
};

// Starts a call: resets the door's state and attaches the seams.
void Attach(const Seams& seams);
// Ends a call: closes the caller's line and forgets the seams.
void Detach();
// The attached seams.
Console& LocalConsole();
Clock& CallClock();
const store::Folder& GameFolder();
// The caller's line, or null before it is opened.
Line* CallerLine();

// --- Screen output and the message window ---
void SetColour(Colour colour);
void SendLine();
void SendText();
void PutAt();
void ShowMessage();
void AskLine();
void PressReturn();
void StatusLine();
void ShowMinutesLeft();
// Makes the seven colour sequences and the echo colour.
void BuildColours();
// The rows of the message window a message line takes: a line wider than 79
// columns goes on in the rows below.
int MessageRows(std::string_view text);
// The game's shorthand: out_text := text, then the operation.
inline void ShowMessage(std::string_view text) {
  out_text = text;
  ShowMessage();
}
inline void AskLine(std::string_view prompt) {
  out_text = prompt;
  AskLine();
}
inline void PutAt(int row, int col, std::string_view text) {
  cur_row = static_cast<int16_t>(row);
  cur_col = static_cast<int16_t>(col);
  out_text = text;
  PutAt();
}

// --- Drop file and call set-up ---
// Reads the drop file of the configured type (STRINGS.bbs_type), decides local
// or remote mode and, remote, opens the caller's line. command_line is kx50's.
void ReadDropFile(std::string_view command_line);

// --- Input, time limit, sysop chat and carrier ---
void ReadLine();
// Returns only while the caller is there: once the carrier is gone (noticed
// now or while lines were sent) or the BBS has sent SIGHUP or SIGTERM, the
// call ends without a word. Made only where the door waits for input.
void CheckCarrier();
void CheckIdleAndTime();
void CheckTimeLimit();
void ShowTimeWarning();
void SysopChat();
void EndChat();
// The sysop's F10: sends the caller back to the BBS.
[[noreturn]] void ForceExit();

// --- Error trap and exit ---
// Handles a run-time error that reached the step loop; ends in ExitGame.
[[noreturn]] void ErrorTrap(const RunError& error);
[[noreturn]] void ExitGame();
// The kx50.ERR line for an error, CR LF included.
std::string ErrorLogLine(int code, int location, const Date& date, double seconds);

// The sysop's own log beside kx50.ERR, in the game folder. kx50.ERR keeps its
// fixed line for the tools that read it; this one says, for the same error at
// the same time stamp, what failed (the file and record), on which node and
// for which caller.
inline constexpr const char* kSysopLogFile = "kx50err.log";
// Bytes of one line of it at most, its line end included.
inline constexpr std::size_t kMaxSysopLogLine = 1024;

// What the sysop's log says about one error.
struct ErrorNote {
  int code = 0;
  int location = 0;     // the source line, as in kx50.ERR
  std::string source;   // the source file that raised it ("store/record_file.cc")
  std::string node;     // the node's drop-file folder (KX50_DROP_DIR); "" for the game folder
  std::string line;     // "COM1:", "COM2:", "local", or "" before the drop file is read
  long pid = 0;         // the process, which tells two calls on one node apart
  std::string player;   // the caller's name from the drop file; "" before it is read
  int slot = 0;         // the caller's record in players.fil; 0 before the sign-on found it
  std::string detail;   // the error's own words: the file, the record, the system's reason
};

// The kx50err.log line for an error: the same date and time as its kx50.ERR
// line, then code=, at=, source=, node=, line=, pid=, player=, slot= and
// detail=. Free texts are quoted, with control bytes, backslashes and quotes
// escaped (\x1B, \\, \") and the PC character set shown as UTF-8, so
// the line is always one line; a text too long is cut and ends in "...". LF
// included; never longer than kMaxSysopLogLine.
std::string SysopLogLine(const ErrorNote& note, const Date& date, double seconds);

}  // namespace kx::door
