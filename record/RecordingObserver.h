#pragma once

#include "OperationRecord.h"
#include "update/ObserverFanOut.h"

namespace record {

// Passes what a session reports on to the front end's observer, and notes the
// moments that explain the datagrams around them in the record.
class RecordingObserver : public zenvar::ObserverFanOut {
public:
    RecordingObserver(zenvar::SessionObserver& frontEnd, OperationRecord& record);

    void detectionStarted() override;
    void detectionEnded() override;
    void inputsLocked() override;
    void checksumWrong() override;
    bool stopRequested() override;

private:
    OperationRecord& record_;
    bool stopNoted_ = false;
};

}  // namespace record
