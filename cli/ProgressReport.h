#pragma once

#include "update/SessionObserver.h"

#include <chrono>
#include <ostream>

namespace flash {

// What zenvar-flash tells while an operation runs, on the stream it is given
// (standard error, so that standard output carries only the result). On a terminal
// the transfer's progress is one line redrawn in place; elsewhere, as in a log, a
// line for every tenth of the image. Quiet, it says nothing. It also passes Ctrl+C
// on to the transfer.
class ProgressReport : public zenvar::SessionObserver {
public:
    ProgressReport(std::ostream& out, bool terminal, bool quiet);

    void detectionStarted() override;
    void inputsLocked() override;
    void blockConfirmed(const zenvar::TransferProgress& progress) override;
    void checksumWrong() override;
    bool stopRequested() override;

    // The update accepted the device: the controller's state and type are known.
    bool deviceAccepted() const { return deviceAccepted_; }
    int blocksSent() const { return blocksSent_; }
    int blocks() const { return blocks_; }
    // Ends a line that is being redrawn, before anything else is written.
    void finishLine();

private:
    using Clock = std::chrono::steady_clock;

    std::ostream& out_;
    const bool terminal_;
    const bool quiet_;
    Clock::time_point transferStart_;
    int blocksSent_ = 0;
    int blocks_ = 0;
    int lastTenth_ = 0;
    bool lineOpen_ = false;
    bool deviceAccepted_ = false;
};

}  // namespace flash
