#pragma once

#include "OperationRecord.h"
#include "update/SessionObserver.h"

namespace record {

// Passes what a session reports on to the front end's observer, and notes the
// moments that explain the datagrams around them in the record.
class RecordingObserver : public zenvar::SessionObserver {
public:
    RecordingObserver(zenvar::SessionObserver& frontEnd, OperationRecord& record);

    void detectionStarted() override;
    void detectionEnded() override;
    void inputsLocked() override;
    void blockConfirmed(const zenvar::TransferProgress& progress) override;
    void checksumWrong() override;
    bool stopRequested() override;

private:
    zenvar::SessionObserver& frontEnd_;
    OperationRecord& record_;
    bool stopNoted_ = false;
};

}  // namespace record
