// The game is a cycle of steps: each step does its work and names the step that
// comes next; one loop runs them, so the call depth stays the same however long
// a call lasts. The one run-time error trap sits at the top of that loop.
#pragma once

namespace kx::game {

struct Step;
using StepFn = Step (*)();
struct Step {
  StepFn run = nullptr;  // null: the call is over
};

// Runs steps from first until one names no next step or the call ends
// (ExitGame, carrier loss); a run-time error on the way goes to the error trap.
// Returns the program's exit status.
int RunSteps(Step first);

}  // namespace kx::game
