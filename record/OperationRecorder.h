#pragma once

#include "OperationRecord.h"
#include "TracingLink.h"

#include <filesystem>
#include <memory>
#include <string>

namespace record {

// Records for a front end that runs one operation at a time over one link, as the
// window does: the link it hands to the protocol is traced into whichever record is
// open. A record that cannot be kept stays silent; the window has nowhere to say so.
class OperationRecorder {
public:
    // interface: the one the link talks through, for the records' target; empty: any.
    OperationRecorder(zenvar::AdapterLink& link, std::string program, std::filesystem::path folder,
                      std::string interface = "");

    zenvar::AdapterLink& link() { return traced_; }

    // Opens the record of the next operation (the program and interface are filled in).
    void start(RecordHeader header);
    // Closes it with the outcome as the user saw it; nothing when none is open.
    void finish(const RecordOutcome& outcome);

private:
    TracingLink traced_;
    std::string program_;
    std::filesystem::path folder_;
    std::string interface_;
    std::unique_ptr<OperationRecord> current_;
};

}  // namespace record
