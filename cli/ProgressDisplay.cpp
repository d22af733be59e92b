#include "ProgressDisplay.h"

#include "update/Messages.h"

#include <cstdio>

namespace flash {

ProgressDisplay::ProgressDisplay(std::ostream& out, bool terminal, bool quiet)
    : out_(out), terminal_(terminal), quiet_(quiet)
{
}

void ProgressDisplay::detectionStarted()
{
    if (!quiet_)
        out_ << zenvar::kTryingToConnect << std::endl;
}

void ProgressDisplay::inputsLocked()
{
    pace_.begin();
}

void ProgressDisplay::blockConfirmed(const zenvar::TransferProgress& progress)
{
    if (quiet_)
        return;
    if (terminal_) {
        const TransferPace::Pace pace = pace_.at(progress);
        char line[128];
        std::snprintf(line, sizeof line, "\r%3d%% of MCU %d   block %d of %d   %.1f KiB/s   %d s left ",
                      progress.percent, progress.controller, progress.blocksSent, progress.blocks,
                      pace.bytesPerSecond / 1024, int(pace.secondsLeft + 0.5));
        out_ << line << std::flush;
        lineOpen_ = true;
    } else if (const std::string line = tenths_.lineFor(progress); !line.empty()) {
        out_ << line << std::endl;
    }
}

void ProgressDisplay::checksumWrong()
{
    finishLine();
    out_ << zenvar::kChecksumError << std::endl;
}

void ProgressDisplay::finishLine()
{
    if (lineOpen_) {
        out_ << std::endl;
        lineOpen_ = false;
    }
}

}  // namespace flash
