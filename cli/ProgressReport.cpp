/*
 * Turns a session's events into text on out_ and passes on the wish to stop. inputsLocked() has to
 * come before the first blockConfirmed(), as it sets the start time from which the rate and the
 * time left are reckoned. On a terminal the progress line stays without a line end, which
 * lineOpen_ remembers until finishLine() closes it.
 */
#include "ProgressReport.h"

#include "update/BlockCodec.h"
#include "update/Messages.h"

#include <cstdio>
#include <utility>

namespace flash {
namespace {

// How many tenths of the region are sent; a region of no blocks counts as whole
// rather than as a division by zero.
int tenthsSent(const zenvar::TransferProgress& progress)
{
    // Rounded down: of 122 blocks, 12 give 0 tenths and 13 give 1.
    return progress.blocks > 0 ? progress.blocksSent * 10 / progress.blocks : 10;
}

}  // namespace

ProgressReport::ProgressReport(std::ostream& out, bool terminal, bool quiet, Interruption interruption)
    : out_(out), terminal_(terminal), quiet_(quiet), interruption_(std::move(interruption))
{
}

void ProgressReport::detectionStarted()
{
    if (!quiet_)
        out_ << zenvar::kTryingToConnect << std::endl;
}

void ProgressReport::inputsLocked()
{
    // The device is accepted: from here on the controller may be changed.
    interruption_.defer();
    // Starting the clock here keeps the time spent on detection out of the rate.
    transferStart_ = Clock::now();
}

void ProgressReport::blockConfirmed(const zenvar::TransferProgress& progress)
{
    if (quiet_)
        return;
    char line[128];
    if (terminal_) {
        const double seconds = std::chrono::duration<double>(Clock::now() - transferStart_).count();
        const double bytesPerSecond = seconds > 0 ? progress.blocksSent * zenvar::kBlockBytes / seconds : 0;
        // The rest at the pace so far: 40 of 100 blocks in 30 s leave 30 * 60 / 40 = 45 s. Before
        // the first block there is no pace to divide by.
        const double left = progress.blocksSent > 0 ? seconds * (progress.blocks - progress.blocksSent) / progress.blocksSent
                                                    : 0;
        std::snprintf(line, sizeof line, "\r%3d%% of MCU %d   block %d of %d   %.1f KiB/s   %d s left ",
                      progress.percent, progress.controller, progress.blocksSent, progress.blocks,
                      bytesPerSecond / 1024, int(left + 0.5));
        out_ << line << std::flush;
        lineOpen_ = true;
    } else if (const int tenth = tenthsSent(progress); tenth > lastTenth_) {
        lastTenth_ = tenth;
        std::snprintf(line, sizeof line, "%d%% of MCU %d (block %d of %d)", progress.percent, progress.controller,
                      progress.blocksSent, progress.blocks);
        out_ << line << std::endl;
    }
}

void ProgressReport::checksumWrong()
{
    // Otherwise the error would run on behind the progress text.
    finishLine();
    out_ << zenvar::kChecksumError << std::endl;
}

bool ProgressReport::stopRequested()
{
    return interruption_.requested();
}

void ProgressReport::finishLine()
{
    // Without an open line this does nothing, so it may be called more than once.
    if (lineOpen_) {
        out_ << std::endl;
        lineOpen_ = false;
    }
}

}  // namespace flash
