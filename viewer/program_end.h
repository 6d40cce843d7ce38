#pragma once
// Ending the program at once: no further handler runs and nothing is saved.
#include <functional>

namespace viewer {

// Ends the program now. With a hook installed (tests), the hook runs instead and the call returns.
void EndProgram();

// Replaces the real end by `hook`; an empty hook restores it.
void SetEndProgramHook(std::function<void()> hook);

} // namespace viewer
