#pragma once

// Ending the run. Both ways stop the event loop where it is; no window is asked to close. Tests
// answer it through test_hooks.
namespace program_end {

// Ends the run with the given exit status.
void End(int status);

} // namespace program_end
