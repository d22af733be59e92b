#pragma once

#include "link/AdapterLink.h"
#include "record/OperationRecord.h"
#include "station/OperationResult.h"
#include "update/Pause.h"
#include "update/SessionObserver.h"

#include <ostream>
#include <string>

namespace station {

// What one operation is asked to do.
struct OperationRequest {
    Operation operation = Operation::Version;
    std::string host = zenvar::kAdapterHost;  // or zenvar::kBroadcastHost
    std::string interfaceName;         // the one the link talks through; empty: any
    std::string imagePath;             // updates only
    // The adapter's, when the caller knows it already (the line's probe found it);
    // empty: read from the neighbour table on the interface once detection found it.
    std::string hardwareAddress;
};

// Where an operation is heard and kept: its front end's observer (progress, and
// whether to stop), its datagrams on a trace and into its record (none when null).
struct OperationContext {
    zenvar::SessionObserver& observer;
    zenvar::Pause pause = zenvar::sleepFor;
    std::ostream* trace = nullptr;
    record::OperationRecord* record = nullptr;
};

// Runs the version query, the update or detection against one adapter over link
// and tells how it went. Everything it keeps lives in this call, so that operations
// against several adapters may run side by side, each on its own thread with its
// own link. The record is left open for the front end to finish with what it shows.
OperationResult runOperation(const OperationRequest& request, zenvar::AdapterLink& link,
                             const OperationContext& context);

// What the front end showed of an operation: every line of its messages (standard
// error) and of its output (standard output), as they stood at the end.
struct ShownEnd {
    std::string messages;
    std::string output;
};

// Finishes the record with the outcome and what the front end showed of it.
void finishRecord(record::OperationRecord* kept, const OperationResult& result, const ShownEnd& shown = {});

}  // namespace station
