// One call of the game: the door attached to the seams, the steps from
// start-up on, and every file closed at the end.
#include "game/call.h"

#include "game/record_files.h"
#include "game/start_up.h"
#include "game/step_loop.h"
#include "store/shared_blocks.h"

namespace kx::game {

int RunCall(const door::Seams& seams, const KxlibBinding& kxlib, std::string_view command_line) {
  ResetSharedBlocks();
  door::Attach(seams);
  door::BuildColours();
  door::SetColour(door::Colour::kYellow);
  PrepareStartUp(command_line, kxlib);
  const int status = RunSteps({StartUp});
  CloseAllFiles();
  door::Detach();
  return status;
}

}  // namespace kx::game
