#pragma once

#include "Interrupt.h"
#include "update/SessionObserver.h"

#include <chrono>
#include <ostream>

namespace flash {

// What zenvar-flash tells while an operation runs, on the stream it is given
// (standard error, so that standard output carries only the result). On a terminal
// the transfer's progress is one line redrawn in place; elsewhere, as in a log, a
// line for every tenth of the image. Quiet, it says nothing. It also passes the
// request to stop (Ctrl+C) on to the transfer.
class ProgressReport : public zenvar::SessionObserver {
public:
    ProgressReport(std::ostream& out, bool terminal, bool quiet, Interruption interruption = {});

    void detectionStarted() override;
    void inputsLocked() override;
    void blockConfirmed(const zenvar::TransferProgress& progress) override;
    void checksumWrong() override;
    bool stopRequested() override;

    // Ends a line that is being redrawn, before anything else is written.
    void finishLine();

private:
    using Clock = std::chrono::steady_clock;

    std::ostream& out_;
    const bool terminal_;
    const bool quiet_;
    const Interruption interruption_;
    Clock::time_point transferStart_;
    int lastTenth_ = 0;
    bool lineOpen_ = false;
};

}  // namespace flash
