/*
 * Sits between a session and its front end, forwarding each callback. Events worth explaining are
 * noted before they are forwarded, so the note precedes whatever the front end does; block
 * progress passes through without one.
 */
#include "RecordingObserver.h"

namespace record {

RecordingObserver::RecordingObserver(zenvar::SessionObserver& frontEnd, OperationRecord& record)
    : frontEnd_(frontEnd), record_(record)
{
}

void RecordingObserver::detectionStarted()
{
    record_.note("# detection starts");
    frontEnd_.detectionStarted();
}

void RecordingObserver::detectionEnded()
{
    record_.note("# detection ends");
    frontEnd_.detectionEnded();
}

void RecordingObserver::inputsLocked()
{
    record_.note("# device accepted: the image is checked and sent");
    frontEnd_.inputsLocked();
}

void RecordingObserver::blockConfirmed(const zenvar::TransferProgress& progress)
{
    frontEnd_.blockConfirmed(progress);
}

void RecordingObserver::checksumWrong()
{
    record_.note("# the adapter reported a wrong checksum");
    frontEnd_.checksumWrong();
}

// The front end is asked first because its answer decides about the note. stopNoted_ limits that
// to one line however often this is polled.
bool RecordingObserver::stopRequested()
{
    const bool stop = frontEnd_.stopRequested();
    if (stop && !stopNoted_) {
        record_.note("# the user asked to stop");
        stopNoted_ = true;
    }
    return stop;
}

}  // namespace record
