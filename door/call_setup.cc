// Call set-up: the drop file of the configured BBS type gives the caller's
// name, speed and time; the speed decides local or remote mode; a remote call
// opens the caller's line.
#include <string>

#include "door/drop_files.h"
#include "door/internal.h"
#include "store/numbers.h"

namespace kx::door {

void ReadDropFile(std::string_view command_line) {
  call_start = static_cast<float>(internal::Now());
  tab_column = 1;
  port_open = 0;
  com_port = command_line.substr(0, 4);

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
    return;
  }
  local_mode = 0;
  if (com_port.view().empty() || com_port.view().back() != ':') com_port += ':';
  const std::string port = com_port.str();
  if (port != "COM1:" && port != "COM2:") {
    throw RunError(kBadFileName, "no caller's line is named " + port);
  }
  internal::World& w = internal::world();
  w.line = w.seams.open_line(port, static_cast<int>(NumValue(baud_text)));
  port_open = 1;
}

}  // namespace kx::door
