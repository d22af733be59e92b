/*
 * Each note is written before the call is passed on, so it precedes whatever the front end does in
 * response; only stopRequested asks first, since its note depends on the answer.
 */
#include "RecordingObserver.h"

namespace record {

// Only a reference to record is kept, so it must outlive this observer.
RecordingObserver::RecordingObserver(zenvar::SessionObserver& frontEnd, OperationRecord& record)
    : ObserverFanOut(frontEnd), record_(record)
{
}

void RecordingObserver::detectionStarted()
{
    record_.note("# detection starts");
    ObserverFanOut::detectionStarted();
}

void RecordingObserver::detectionEnded()
{
    record_.note("# detection ends");
    ObserverFanOut::detectionEnded();
}

void RecordingObserver::inputsLocked()
{
    record_.note("# device accepted: the image is checked and sent");
    ObserverFanOut::inputsLocked();
}

void RecordingObserver::checksumWrong()
{
    record_.note("# the adapter reported a wrong checksum");
    ObserverFanOut::checksumWrong();
}

bool RecordingObserver::stopRequested()
{
    const bool stop = ObserverFanOut::stopRequested();
    // Noted at the first yes only, however often this is asked.
    if (stop && !stopNoted_) {
        record_.note("# the user asked to stop");
        stopNoted_ = true;
    }
    return stop;
}

}  // namespace record
