// Call set-up: the drop file of the configured BBS type gives the caller's
// name, speed and time; the speed decides local or remote mode; a remote call
// opens the caller's line, and so does a local call whose line is the
// program's own standard input and output.
#include <string>

#include "door/drop_files.h"
#include "door/internal.h"
#include "store/numbers.h"

namespace kx::door {

namespace {

// The line speed in bits per second: at most 9600 (the drop-file fix-ups
// see to that); no positive number, NaN included, is 0 (the line's own default).
int BaudOf(double speed) {
  if (!(speed > 0)) return 0;
  if (speed > 9600) return 9600;
  return static_cast<int>(speed);
}

// Opens the caller's line, retrying a device error as the error trap retries
// every one of the line.
void OpenLine(const std::string& port, int baud) {
  internal::World& w = internal::world();
  w.line = internal::WithRetries([&] { return w.seams.open_line(port, baud); });
  port_open = 1;
}

}  // namespace

void ReadDropFile(std::string_view command_line) {
  call_start = static_cast<float>(internal::Now());
  tab_column = 1;
  port_open = 0;
  com_port = UpperCase(command_line.substr(0, 4));  // "com1" is COM1

  const DropFile drop = ReadDropFileOf(STRINGS.bbs_type, GameFolder(), command_line, call_start);
  caller_name = drop.caller_name;
  STRINGS.speed_text = drop.speed_text;
  time_allowed = drop.time_allowed;

  BuildColours();
  colour_seq = COLORS.yellow;

  const LineSetting setting = DetectLocal(drop.speed_text);
  baud_text = setting.baud_text;
  if (setting.local_mode) {
    local_mode = 1;
    // Nobody sees the local console: the local caller plays on the line.
    if (internal::world().seams.local_call_on_line) OpenLine(com_port.str(), 0);
    return;
  }
  local_mode = 0;
  if (com_port.view().empty() || com_port.view().back() != ':') com_port += ':';
  const std::string port = com_port.str();
  if (port != "COM1:" && port != "COM2:") {
    throw RunError(kBadFileName, "no caller's line is named " + std::string(command_line.substr(0, 4)));
  }
  OpenLine(port, BaudOf(NumValue(baud_text)));
}

}  // namespace kx::door
