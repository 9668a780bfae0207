#pragma once

#include <vector>

// Ending the run. Both ways stop the event loop where it is; no window is asked to close.
namespace program_end {

// Ends the run with the given exit status.
void End(int status);

// For tests: while one exists, End records the status instead of stopping the loop (a stopped
// loop cannot be run again in the same process).
class Recorder {
public:
    Recorder();
    ~Recorder();
    Recorder(const Recorder&) = delete;
    Recorder& operator=(const Recorder&) = delete;

    // The statuses End was called with, in order.
    const std::vector<int>& statuses() const { return statuses_; }

private:
    friend void End(int);
    std::vector<int> statuses_;
};

} // namespace program_end
