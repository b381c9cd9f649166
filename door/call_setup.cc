// Call set-up: the drop file of the configured BBS type gives the caller's
// name, speed and time; the speed decides local or remote mode; a remote call
// opens the caller's line, and so does a local call whose line is the
// program's own standard input and output. Two settings of the environment
// belong to the call: KX50_DROP_DIR, the folder of this node's drop file
// (default the game folder), and KX50_CHARSET, what the caller's terminal
// reads ("cp437", the default, or "utf-8").
#include <cstdlib>
#include <optional>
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

// The value of the environment variable name; empty when it is not set.
std::string Setting(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr ? std::string(value) : std::string();
}

// True when KX50_CHARSET asks for UTF-8 ("utf-8" or "utf8", any letter case);
// unset, empty or "cp437" is the PC character set. Any other value is
// "Illegal function call", naming it, before anything is sent.
bool Utf8Wanted() {
  const std::string value = UpperCase(Setting("KX50_CHARSET"));
  if (value == "UTF-8" || value == "UTF8") return true;
  if (value.empty() || value == "CP437") return false;
  throw RunError(kIllegalFunctionCall,
                 "KX50_CHARSET=" + Setting("KX50_CHARSET") + ": neither cp437 nor utf-8");
}

}  // namespace

void ReadDropFile(std::string_view command_line) {
  call_start = static_cast<float>(internal::Now());
  tab_column = 1;
  port_open = 0;
  com_port = UpperCase(command_line.substr(0, 4));  // "com1" is COM1

  internal::world().utf8_output = Utf8Wanted();

  // One node's drop file may lie in a folder of its own; the game's files
  // and kx50.ERR stay in the game folder.
  const std::string drop_dir = Setting("KX50_DROP_DIR");
  std::optional<store::Folder> drop_folder;
  if (!drop_dir.empty()) {
    try {
      drop_folder = store::Folder::Open(drop_dir);
    } catch (const RunError& e) {
      throw RunError(e.code(), std::string("KX50_DROP_DIR ") + e.what());
    }
  }
  const DropFile drop = ReadDropFileOf(STRINGS.bbs_type, drop_folder ? *drop_folder : GameFolder(),
                                       command_line, call_start);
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
