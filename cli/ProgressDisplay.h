#pragma once

#include "ProgressFigures.h"
#include "update/SessionObserver.h"

#include <ostream>

namespace flash {

// What zenvar-flash shows while an operation runs, on the stream it is given
// (standard error, so that standard output carries only the result). On a terminal
// the transfer's progress is one line redrawn in place; elsewhere, as in a log, a
// line for every tenth of the image. Quiet, it says nothing but a wrong checksum.
class ProgressDisplay : public zenvar::SessionObserver {
public:
    ProgressDisplay(std::ostream& out, bool terminal, bool quiet);

    void detectionStarted() override;
    void inputsLocked() override;
    void blockConfirmed(const zenvar::TransferProgress& progress) override;
    void checksumWrong() override;

    // Ends a line that is being redrawn, before anything else is written.
    void finishLine();

private:
    std::ostream& out_;
    const bool terminal_;
    const bool quiet_;
    TransferPace pace_;
    TenthLines tenths_;
    bool lineOpen_ = false;
};

}  // namespace flash
