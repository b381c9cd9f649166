// The door terminal layer: everything the caller and the sysop see and type.
// Game code sets out_text (and, where wanted, a colour, cur_row/cur_col or
// tab_column first), calls one output operation and reads answer; the state
// lives in the shared blocks (store/shared_blocks.h).
#pragma once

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

}  // namespace kx::door
