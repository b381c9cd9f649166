#include "game/step_loop.h"

#include <exception>

#include "door/door.h"
#include "store/run_error.h"

namespace kx::game {

namespace {
constexpr int16_t kInternalError = 51;  // a failure of the program itself
}

int RunSteps(Step first) {
  Step step = first;
  try {
    try {
      while (step.run != nullptr) step = step.run();
      return 0;
    } catch (const RunError& error) {
      door::ErrorTrap(error);
    } catch (const std::exception& failure) {
      door::ErrorTrap(RunError(kInternalError, failure.what()));
    }
  } catch (const door::CallEnded& end) {
    return end.status;
  } catch (const RunError&) {
    return 1;  // a second error while handling one is not trapped again
  }
  return 1;
}

}  // namespace kx::game
