// SIGTERM, SIGINT and SIGHUP (the terminal closing), while one of these
// stands, ask the window's loop to end as a close request does, rather than ending the process at
// once: the run then ends in order and the program returns its status. The handlers that were set
// before come back when it goes.
//
//   const native::runner::StopSignals signals;
//   while (!signals.received()) runOneFrame();
#pragma once

#include <memory>

namespace velmora::native::runner {

class StopSignals {
public:
    StopSignals();
    ~StopSignals();
    StopSignals(const StopSignals&) = delete;
    StopSignals& operator=(const StopSignals&) = delete;

    // Whether one of the signals came since this object was made.
    bool received() const;

private:
    struct Previous;
    std::unique_ptr<Previous> mPrevious;
};

}  // namespace velmora::native::runner
